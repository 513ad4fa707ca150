// The caller's line as the door sees it: opened once, closed once, and a carrier.
#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/serial_line.h"

// Opens the caller's line; a board without one goes on with local output only.
void open_port() {
    if (!line_open(call.port, call.baud)) call.baud = 0;
}

// Closes the caller's line and gives the device back its mode.
void close_port() { line_close(); }

// 0x80 while the caller is there, as the modem status reports carrier detect.
int carrier_present() { return line_carrier() ? 0x80 : 0; }
