// The caller's line as the door sees it: opened once, and a carrier. The line closes once, at
// the end of the LineSession that holds it for the run.
#include "door/serial_port.h"

#include "door/call_state.h"
#include "host/line_serial.h"

// The line the BBS handed over: the COM entry of the P switch, or, on Linux, standard input and
// output or an inherited descriptor. A board without a line goes on with local output only.
void open_port() {
    line_set_coding(call.line_telnet, call.caller_utf8);
    bool opened = false;
    switch (call.line_way) {
        case LineWay::com_port:
            opened = line_open(call.port, call.baud);
            break;
        case LineWay::stdio:
            opened = line_open_stdio();
            break;
        case LineWay::inherited_fd:
            opened = line_open_fd(call.line_fd);
            break;
    }
    if (!opened) call.baud = 0;
}

// 0x80 is carrier detect's bit in the modem status.
int carrier_present() {
    return line_carrier() ? 0x80 : 0;
}
