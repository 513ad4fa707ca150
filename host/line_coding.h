// How the bytes are coded on the caller's line: plain code page 437 as the door's screens give
// them, telnet framed, and translated for a caller's UTF-8 terminal.
#pragma once

#include <string>
#include <string_view>

#include "host/line_telnet.h"

struct LineCoding {
    bool telnet = false;       // the line carries telnet; --telnet
    bool caller_utf8 = false;  // the caller's terminal is UTF-8; --caller-utf8
    TelnetState telnet_state;  // the decoder's place and the options; line_coding_start on
};

// True when the bytes on the line differ from the door's own in either direction
bool line_coding_changes_bytes(const LineCoding& coding);
// What goes to the caller before anything else (telnet's requests for character mode); resets
// the decoder
std::string line_coding_start(LineCoding& coding);
// Appends the door's bytes to out as they go on the line: code page 437 as UTF-8 for a UTF-8
// caller, then 255 doubled for telnet
void code_for_caller(const LineCoding& coding, std::string_view bytes, std::string& out);
// Appends to keys the caller's bytes from raw as the door takes them (telnet's commands out, a
// UTF-8 caller's 127 the key 8), and to replies what telnet owes the caller
void decode_from_caller(LineCoding& coding, std::string_view raw, std::string& keys,
                        std::string& replies);
