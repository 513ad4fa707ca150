/*
 * Checks the telnet layer as a pure byte transformation, with no socket or terminal involved. Raw
 * caller bytes go through telnet_decode, which splits them into the door's input and the replies
 * owed to the caller, while telnet_encode prepares the opposite direction. A TelnetState carries
 * the negotiation and any half-read command from one call to the next, so the helpers run
 * telnet_start on a fresh state before the first decode. The main table replays each input under
 * different read boundaries and expects identical results.
 */
#include "host/line_telnet.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::literals;

namespace {

// A telnet command as bytes: IAC and what follows it.
std::string iac(std::initializer_list<int> rest) {
    std::string bytes(1, '\xff');
    // The cast keeps the low eight bits, so 251 becomes the byte 0xfb even where char is signed.
    for (int byte : rest) bytes += static_cast<char>(byte);
    return bytes;
}

constexpr int will = 251, wont = 252, do_ = 253, dont = 254, sb = 250, se = 240;
constexpr int binary = 0, echo = 1, sga = 3, terminal_type = 24, naws = 31, linemode = 34;

// Both strings collect over all reads of one run, so the expectations hold only if telnet_decode
// appends to them.
struct Decoded {
    std::string data;
    std::string replies;
};

// Decodes the bytes in two reads cut at `cut`, after the door's start.
Decoded decode_cut(std::string_view raw, std::size_t cut) {
    TelnetState state;
    // The returned request bytes are dropped here, so replies holds only what decoding produced.
    // The call still matters: the state must know what was asked, or the caller's answers would
    // look like new offers.
    telnet_start(state);
    Decoded out;
    telnet_decode(state, raw.substr(0, cut), out.data, out.replies);
    telnet_decode(state, raw.substr(cut), out.data, out.replies);
    return out;
}

// Decodes the bytes a byte per read.
Decoded decode_bytewise(std::string_view raw) {
    TelnetState state;
    telnet_start(state);
    Decoded out;
    // The view points at the loop's own copy of the byte and ends with the iteration, so anything
    // needed later has to live in the state.
    for (char c : raw) telnet_decode(state, std::string_view(&c, 1), out.data, out.replies);
    return out;
}

// The byte fields are std::string rather than C strings because some cases contain NUL bytes.
struct DecodeCase {
    const char* what;
    std::string raw;
    std::string data;
    std::string replies;
};

}  // namespace

TEST(TelnetStart, AsksForCharacterModeInOneGo) {
    TelnetState state;
    // The order is part of the expectation: five commands of three bytes, 15 bytes in all.
    EXPECT_EQ(telnet_start(state), iac({will, echo}) + iac({will, sga}) + iac({do_, sga}) +
                                       iac({will, binary}) + iac({do_, binary}));
}

// Every case decoded whole, cut in two at every byte and a byte per read gives the same keys
// and the same replies.
TEST(TelnetDecode, TakesOutEveryCommandWhereverTheReadsCutIt) {
    // Literals such as "a\xff" "b" are split because a hex escape would otherwise take the b as
    // another digit, and the s suffix keeps embedded NULs from ending the string.
    const DecodeCase cases[] = {
        {"plain bytes pass", "abc\x01\x7f\x80", "abc\x01\x7f\x80", ""},
        {"IAC IAC is a 255", "a" + iac({255}) + "b",
         "a\xff"
         "b",
         ""},
        {"two IAC IAC", iac({255}) + iac({255}), "\xff\xff", ""},
        {"NOP, AYT, GA and a stray SE are removed",
         "a" + iac({241}) + iac({246}) + iac({249}) + iac({se}) + "b", "ab", ""},
        {"a command byte below 240 is removed", "a" + iac({'x'}) + "b", "ab", ""},
        {"the answers to the door's requests are not answered",
         iac({do_, echo}) + iac({do_, sga}) + iac({will, sga}) + iac({do_, binary}) +
             iac({will, binary}) + "k",
         "k", ""},
        {"an offered option the door does not want is refused", iac({will, naws}) + "x", "x",
         iac({dont, naws})},
        {"an asked option the door does not want is refused", iac({do_, linemode}) + "x", "x",
         iac({wont, linemode})},
        {"the caller's echo is refused", iac({will, echo}), "", iac({dont, echo})},
        {"a refusal of the door's request is not answered",
         iac({dont, echo}) + iac({wont, binary}) + "z", "z", ""},
        {"a refusal repeated is not answered", iac({wont, naws}) + iac({dont, naws}), "", ""},
        {"an option withdrawn after it was agreed is acknowledged",
         iac({do_, echo}) + iac({dont, echo}) + iac({will, sga}) + iac({wont, sga}), "",
         iac({wont, echo}) + iac({dont, sga})},
        {"an option offered again after a refusal is agreed to",
         iac({wont, binary}) + iac({will, binary}), "", iac({do_, binary})},
        {"a subnegotiation is removed whole",
         "a" + iac({sb, terminal_type, 0}) + "VT100" + iac({se}) + "b", "ab", ""},
        {"IAC IAC inside a subnegotiation does not end it",
         iac({sb, naws, 0, 80, 255, 255, 0, 25}) + iac({se}) + "q", "q", ""},
        {"IAC and a command inside a subnegotiation ends it",
         iac({sb, naws, 1, 2}) + iac({will, naws}) + "r", "r", iac({dont, naws})},
        {"CR NUL is one CR", "a\r\0b"s, "a\rb", ""},
        {"CR LF is one CR", "a\r\nb", "a\rb", ""},
        {"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
        {"CR then another byte keeps both", "\rx\n", "\rx\n", ""},
        {"a lone LF and NUL pass", "\n\0"s, "\n\0"s, ""},
        {"CR IAC IAC keeps the 255", "\r" + iac({255}), "\r\xff", ""},
    };
    for (const DecodeCase& c : cases) {
        // A cut at the full size leaves the second read empty, so this is the uncut run.
        Decoded whole = decode_cut(c.raw, c.raw.size());
        EXPECT_EQ(whole.data, c.data) << c.what;
        EXPECT_EQ(whole.replies, c.replies) << c.what;
        // Both ends are included, which also tests empty reads. For the four bytes a, CR, NUL, b,
        // cut 2 parts the CR from its NUL, so the NUL must still be dropped in the second read.
        for (std::size_t cut = 0; cut <= c.raw.size(); ++cut) {
            Decoded split = decode_cut(c.raw, cut);
            EXPECT_EQ(split.data, c.data) << c.what << ", cut at " << cut;
            EXPECT_EQ(split.replies, c.replies) << c.what << ", cut at " << cut;
        }
        Decoded bytewise = decode_bytewise(c.raw);
        EXPECT_EQ(bytewise.data, c.data) << c.what << ", a byte per read";
        EXPECT_EQ(bytewise.replies, c.replies) << c.what << ", a byte per read";
    }
}

// A caller that keeps offering what the door refuses gets one refusal per offer, never more.
TEST(TelnetDecode, RefusesEachOfferOnceAndNeverAnswersItsOwnRefusal) {
    TelnetState state;
    telnet_start(state);
    std::string data;
    std::string replies;
    telnet_decode(state, iac({will, naws}) + iac({will, naws}), data, replies);
    EXPECT_EQ(replies, iac({dont, naws}) + iac({dont, naws}));
    // Without clearing, the two earlier refusals would still be there and hide whether the next
    // call added one.
    replies.clear();
    // The caller's acknowledgement of the refusal calls for nothing.
    telnet_decode(state, iac({wont, naws}), data, replies);
    EXPECT_EQ(replies, "");
    EXPECT_EQ(data, "");
}

TEST(TelnetEncode, DoublesEvery255AndNothingElse) {
    struct Case {
        std::string bytes;
        std::string sent;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xff", "\xff\xff"},
        {"a\xff\xff"
         "b",
         "a\xff\xff\xff\xff"
         "b"},
        {"\r\n\0\xfe"s, "\r\n\0\xfe"s},
    };
    for (const Case& c : cases) {
        // Starting from a filled string shows that telnet_encode appends and leaves earlier output
        // alone.
        std::string out = "kept";
        telnet_encode(c.bytes, out);
        EXPECT_EQ(out, "kept" + c.sent);
    }
}
