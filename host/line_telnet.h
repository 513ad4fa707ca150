// Telnet on the caller's line: its commands taken out of what the caller sends, the door's own
// requests for character mode, the refusals it owes, and the byte 255 doubled in what it sends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telnet {
constexpr std::uint8_t iac = 255;   // "interpret as command": every command begins with it
constexpr std::uint8_t dont = 254;  // the three-byte commands, followed by their option
constexpr std::uint8_t do_ = 253;
constexpr std::uint8_t wont = 252;
constexpr std::uint8_t will = 251;
constexpr std::uint8_t sb = 250;  // subnegotiation, up to IAC SE
constexpr std::uint8_t se = 240;
constexpr std::uint8_t binary = 0;  // the options the door asks for
constexpr std::uint8_t echo = 1;
constexpr std::uint8_t suppress_go_ahead = 3;
}  // namespace telnet

// Where one side of an option stands (one of the door's own, or one of the caller's).
enum class TelnetOption : std::uint8_t {
    off,     // not in effect; a request for it is refused unless the door wants it
    asked,   // the door asked for it and has had no answer: the answer is not answered
    agreed,  // in effect
};

// The decoder's place in the caller's stream, kept from one read to the next.
struct TelnetState {
    enum class Place : std::uint8_t {
        data,        // between commands
        after_cr,    // just after a CR of data: a NUL or LF here belongs to it
        after_iac,   // after IAC: a command byte comes
        after_verb,  // after WILL, WONT, DO or DONT: its option comes
        in_sub,      // inside SB ... IAC SE
        in_sub_iac,  // after an IAC inside SB
    };
    Place place = Place::data;
    std::uint8_t verb = 0;            // WILL, WONT, DO or DONT while after_verb
    TelnetOption door_side[256]{};    // the door's options (it will echo, ...)
    TelnetOption caller_side[256]{};  // the caller's options (the caller will send binary, ...)
};

// The door's requests at the start of the call: it will echo, suppress go-ahead and send binary,
// and asks the caller to suppress go-ahead and send binary; marks them asked in state
std::string telnet_start(TelnetState& state);
// Appends to data the caller's bytes in raw with the commands taken out (IAC IAC is 255, CR NUL
// and CR LF one CR), and to replies the answers the commands call for; never waits
void telnet_decode(TelnetState& state, std::string_view raw, std::string& data,
                   std::string& replies);
// Appends the bytes to out as telnet sends them: 255 doubled
void telnet_encode(std::string_view bytes, std::string& out);
