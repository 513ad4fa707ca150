// The caller's line as the door sees it: opened once, closed once, and a carrier.
#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/serial_line.h"
#include "host/signals.h"

// Opens the caller's line; a board without one goes on with local output only.
void open_port() {
    if (!line_open(call.port, call.baud)) call.baud = 0;
}

// Closes the caller's line and gives the device back its mode.
void close_port() {
    line_close();
}

// 0x80 while the caller is there, as the modem status reports carrier detect.
int carrier_present() {
    return line_carrier() ? 0x80 : 0;
}

namespace {

// How long a line that is merely busy may keep a byte once the call should end: long enough
// for a queue that is draining, short enough that the limits still act within a second.
constexpr int give_way_grace_ms = 500;

}  // namespace

// A byte the line does not take is offered again only while the call may still go on: until a
// signal asks the door to end or the door's time is up. An upload check without a T switch has
// no time of its own, so only a signal or the carrier ends its wait.
bool sending_must_give_way(int held_ms) {
    if (held_ms < give_way_grace_ms) return false;
    if (end_signal_pending()) return true;
    return call.door_time_limit > 0 && door_time_passed(clock_now());
}
