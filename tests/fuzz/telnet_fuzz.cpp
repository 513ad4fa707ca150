// Any bytes from a telnet caller, cut into reads anywhere: the keys and replies are the same
// however the reads cut them; the replies are whole negotiation commands, at most one for each
// negotiation of the caller's, none for bytes without IAC; bytes without IAC pass with only
// their CR NUL and CR LF made one CR; whatever the door sends, 255 doubled, decodes to what it
// sent; and a caller that confirms each reply gets no answer to its confirmation, so the two
// ends never answer each other in a loop.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/line_telnet.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Decoded {
    std::string data;
    std::string replies;
};

// Decodes the raw bytes after the door's start, cut at the given places (in order).
Decoded decode_in_reads(std::string_view raw, const std::vector<std::size_t>& cuts) {
    TelnetState state;
    telnet_start(state);
    Decoded out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        telnet_decode(state, raw.substr(from, cut - from), out.data, out.replies);
        from = cut;
    }
    telnet_decode(state, raw.substr(from), out.data, out.replies);
    return out;
}

// The bytes with each CR NUL and CR LF made one CR, as the decoder takes a caller's Enter.
std::string one_cr_for_enter(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] == '\r' && i + 1 < bytes.size() &&
            (bytes[i + 1] == '\0' || bytes[i + 1] == '\n'))
            ++i;
    }
    return out;
}

// How many IAC WILL/WONT/DO/DONT could begin in the bytes: an upper bound of their negotiations.
std::size_t possible_negotiations(std::string_view raw) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); ++i)
        if (static_cast<std::uint8_t>(raw[i]) == telnet::iac &&
            static_cast<std::uint8_t>(raw[i + 1]) >= telnet::will)
            ++count;
    return count;
}

// True when the replies are whole three-byte negotiation commands.
bool whole_negotiations(std::string_view replies) {
    if (replies.size() % 3 != 0) return false;
    for (std::size_t i = 0; i < replies.size(); i += 3) {
        if (static_cast<std::uint8_t>(replies[i]) != telnet::iac) return false;
        if (static_cast<std::uint8_t>(replies[i + 1]) < telnet::will) return false;
    }
    return true;
}

// What a caller that goes along with the door's reply sends back: WILL for DO, DONT for WONT...
std::string confirmation_of(std::string_view reply) {
    auto verb = static_cast<std::uint8_t>(reply[1]);
    std::uint8_t back = verb == telnet::do_    ? telnet::will
                        : verb == telnet::dont ? telnet::wont
                        : verb == telnet::will ? telnet::do_
                                               : telnet::dont;
    return {static_cast<char>(telnet::iac), static_cast<char>(back), reply[2]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view raw = input_bytes(data + 1, size - 1);

    // The first byte seeds the cuts: a read boundary every few bytes.
    std::vector<std::size_t> cuts;
    std::size_t step = (data[0] % 7) + 1;
    for (std::size_t at = data[0] % step; at <= raw.size(); at += step) cuts.push_back(at);
    Decoded whole = decode_in_reads(raw, {});
    Decoded split = decode_in_reads(raw, cuts);
    fuzz_check(split.data == whole.data, "the keys do not depend on where the reads cut");
    fuzz_check(split.replies == whole.replies, "the replies do not depend on where the reads cut");
    fuzz_check(whole.data.size() <= raw.size(), "decoding never adds bytes");
    fuzz_check(whole_negotiations(whole.replies), "the replies are whole negotiations");
    fuzz_check(whole.replies.size() / 3 <= possible_negotiations(raw),
               "at most one reply for each negotiation of the caller's");
    if (raw.find('\xff') == std::string_view::npos) {
        fuzz_check(whole.replies.empty(), "no reply without a command");
        fuzz_check(whole.data == one_cr_for_enter(raw), "bytes without IAC pass, Enter one CR");
    }

    // What the door sends comes back whole through a decoder, 255 included.
    std::string sent;
    telnet_encode(raw, sent);
    Decoded back = decode_in_reads(sent, cuts);
    fuzz_check(back.data == one_cr_for_enter(raw), "encoded bytes decode to themselves");
    fuzz_check(back.replies.empty(), "encoded data holds no command");

    // A caller that confirms each reply at once (WONT for DONT, WILL for DO, and so on) gets no
    // answer to its confirmation, and the confirmations change nothing of what follows.
    TelnetState state;
    telnet_start(state);
    Decoded confirmed;
    for (char c : raw) {
        std::size_t replied = confirmed.replies.size();
        telnet_decode(state, std::string_view(&c, 1), confirmed.data, confirmed.replies);
        for (std::size_t at = replied; at < confirmed.replies.size(); at += 3) {
            std::string confirmation = confirmation_of(confirmed.replies.substr(at, 3));
            std::string answer;
            telnet_decode(state, confirmation, confirmed.data, answer);
            fuzz_check(answer.empty(), "a confirmation of the door's reply is not answered");
        }
    }
    fuzz_check(confirmed.data == whole.data, "confirmations are no keys");
    fuzz_check(confirmed.replies == whole.replies, "confirmations change no later reply");
    return 0;
}
