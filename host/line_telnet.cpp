// Telnet framing on the caller's line: the decoder of the caller's stream, the door's side of
// the option negotiation, and the encoder of what the door sends.
#include "host/line_telnet.h"

namespace {

using Place = TelnetState::Place;

constexpr std::uint8_t cr = 13;
constexpr std::uint8_t lf = 10;
constexpr std::uint8_t nul = 0;

// The options the door itself wants in effect: it echoes, it needs no go-ahead, it sends 8 bits.
bool door_wants(std::uint8_t option) {
    return option == telnet::echo || option == telnet::suppress_go_ahead ||
           option == telnet::binary;
}

// The options the door wants the caller to use: no go-ahead, 8 bits.
bool door_wants_of_caller(std::uint8_t option) {
    return option == telnet::suppress_go_ahead || option == telnet::binary;
}

// Appends IAC, the verb and its option.
void append_command(std::string& out, std::uint8_t verb, std::uint8_t option) {
    out += static_cast<char>(telnet::iac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

// One side's answer to an offer or a request: agreed to when wanted, refused otherwise. What
// answers the door's own request is not answered again, so no two ends ever answer in a loop.
void answer_offer(TelnetOption& side, bool wanted, std::uint8_t yes, std::uint8_t no,
                  std::uint8_t option, std::string& replies) {
    if (!wanted) {
        append_command(replies, no, option);
        return;
    }
    if (side == TelnetOption::off) append_command(replies, yes, option);
    side = TelnetOption::agreed;
}

// One side's answer to a withdrawal: acknowledged when it was in effect, silent otherwise (it
// refuses the door's request, or repeats what is already so).
void answer_withdrawal(TelnetOption& side, std::uint8_t no, std::uint8_t option,
                       std::string& replies) {
    if (side == TelnetOption::agreed) append_command(replies, no, option);
    side = TelnetOption::off;
}

// The replies owed for one WILL, WONT, DO or DONT from the caller.
void negotiate(TelnetState& state, std::uint8_t verb, std::uint8_t option, std::string& replies) {
    switch (verb) {
        case telnet::will:
            answer_offer(state.caller_side[option], door_wants_of_caller(option), telnet::do_,
                         telnet::dont, option, replies);
            break;
        case telnet::wont:
            answer_withdrawal(state.caller_side[option], telnet::dont, option, replies);
            break;
        case telnet::do_:
            answer_offer(state.door_side[option], door_wants(option), telnet::will, telnet::wont,
                         option, replies);
            break;
        default:
            answer_withdrawal(state.door_side[option], telnet::wont, option, replies);
            break;
    }
}

// The byte after an IAC: a data 255, the start of a longer command, or a two-byte command.
void take_command_byte(TelnetState& state, std::uint8_t byte, std::string& data) {
    if (byte == telnet::iac) {
        data += static_cast<char>(byte);
        state.place = Place::data;
    } else if (byte >= telnet::will) {
        state.verb = byte;
        state.place = Place::after_verb;
    } else if (byte == telnet::sb) {
        state.place = Place::in_sub;
    } else {
        // NOP, AYT, GA, a stray SE and the rest: nothing the door acts on.
        state.place = Place::data;
    }
}

// A byte between commands.
void take_data_byte(TelnetState& state, std::uint8_t byte, std::string& data) {
    if (byte == telnet::iac) {
        state.place = Place::after_iac;
        return;
    }
    data += static_cast<char>(byte);
    state.place = byte == cr ? Place::after_cr : Place::data;
}

}  // namespace

// The requests go out once, at the start; the door goes on without waiting for their answers.
std::string telnet_start(TelnetState& state) {
    std::string out;
    for (std::uint8_t option : {telnet::echo, telnet::suppress_go_ahead, telnet::binary}) {
        append_command(out, telnet::will, option);
        state.door_side[option] = TelnetOption::asked;
        // The door echoes; the caller is asked for the other two as well.
        if (option == telnet::echo) continue;
        append_command(out, telnet::do_, option);
        state.caller_side[option] = TelnetOption::asked;
    }
    return out;
}

// A byte at a time through the decoder's places, so a command cut by a read goes on in the next.
void telnet_decode(TelnetState& state, std::string_view raw, std::string& data,
                   std::string& replies) {
    for (char c : raw) {
        auto byte = static_cast<std::uint8_t>(c);
        switch (state.place) {
            case Place::data:
                take_data_byte(state, byte, data);
                break;
            case Place::after_cr:
                // The caller's Enter is CR NUL or CR LF on a telnet line: one CR for the door.
                if (byte == nul || byte == lf)
                    state.place = Place::data;
                else
                    take_data_byte(state, byte, data);
                break;
            case Place::after_iac:
                take_command_byte(state, byte, data);
                break;
            case Place::after_verb:
                negotiate(state, state.verb, byte, replies);
                state.place = Place::data;
                break;
            case Place::in_sub:
                if (byte == telnet::iac) state.place = Place::in_sub_iac;
                break;
            case Place::in_sub_iac:
                // IAC IAC is a 255 of the subnegotiation; IAC and anything but SE ends it as a
                // command of its own, so a lost SE does not swallow the rest of the call.
                if (byte == telnet::se)
                    state.place = Place::data;
                else if (byte == telnet::iac)
                    state.place = Place::in_sub;
                else
                    take_command_byte(state, byte, data);
                break;
        }
    }
}

// Each 255 goes out twice, so that the caller's telnet takes it for data.
void telnet_encode(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        out += c;
        if (static_cast<std::uint8_t>(c) == telnet::iac) out += c;
    }
}
