// The caller's line as the door sees it: opened once, and a carrier. The line closes once, at
// the end of the LineSession that holds it for the run.
#include "door/serial_port.h"

#include "door/call_state.h"
#include "host/line_serial.h"

// A board without a line goes on with local output only.
void open_port() {
    if (!line_open(call.port, call.baud)) call.baud = 0;
}

// 0x80 is carrier detect's bit in the modem status.
int carrier_present() {
    return line_carrier() ? 0x80 : 0;
}
