// The caller's line's coding: the door's code-page-437 bytes on their way out, and the caller's
// bytes on their way in.
#include "host/line_coding.h"

#include "host/console_cp437.h"

namespace {

constexpr char caller_backspace = 127;  // what a Linux terminal sends for Backspace
constexpr char pc_backspace = 8;        // the key the door knows as Backspace

}  // namespace

// Either coding makes the bytes on the line other than the door's.
bool line_coding_changes_bytes(const LineCoding& coding) {
    return coding.telnet || coding.caller_utf8;
}

// A fresh decoder for a new line, and telnet's requests, which are never waited for.
std::string line_coding_start(LineCoding& coding) {
    coding.telnet_state = TelnetState{};
    if (!coding.telnet) return {};
    return telnet_start(coding.telnet_state);
}

// Translation comes first and telnet's escape last: the escape is of the bytes on the wire.
void code_for_caller(const LineCoding& coding, std::string_view bytes, std::string& out) {
    // The same rule as the local screen's, so both show the same glyphs.
    std::string translated;
    if (coding.caller_utf8) {
        translated = cp437_to_utf8(bytes);
        bytes = translated;
    }
    if (coding.telnet)
        telnet_encode(bytes, out);
    else
        out.append(bytes);
}

// Telnet's framing comes off first: a 127 is a key only once it is known to be data.
void decode_from_caller(LineCoding& coding, std::string_view raw, std::string& keys,
                        std::string& replies) {
    std::size_t first_new = keys.size();
    if (coding.telnet)
        telnet_decode(coding.telnet_state, raw, keys, replies);
    else
        keys.append(raw);
    if (!coding.caller_utf8) return;
    for (std::size_t at = first_new; at < keys.size(); ++at)
        if (keys[at] == caller_backspace) keys[at] = pc_backspace;
}
