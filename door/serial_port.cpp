// The caller's line as the door sees it: opened once, and a carrier. The line closes once, at
// the end of the LineSession that holds it for the run.
#include "door/serial_port.h"

#include "door/call_state.h"
#include "host/line_serial.h"

// Opens the caller's line; a board without one goes on with local output only.
void open_port() {
    if (!line_open(call.port, call.baud)) call.baud = 0;
}

// 0x80 while the caller is there, as the modem status reports carrier detect.
int carrier_present() {
    return line_carrier() ? 0x80 : 0;
}
