#include "host/line_coding.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::literals;

namespace {

constexpr int wont = 252;
constexpr int do_ = 253;

// A telnet command as bytes: IAC and what follows it.
std::string iac(std::initializer_list<int> rest) {
    std::string bytes(1, '\xff');
    for (int byte : rest) bytes += static_cast<char>(byte);
    return bytes;
}

}  // namespace

// The door's bytes as the caller gets them, and the caller's keys as the door takes them.
TEST(LineCoding, TranslatesToUtf8BeforeTheTelnetEscape) {
    struct Case {
        bool telnet;
        bool utf8;
        std::string bytes;
        std::string sent;
    };
    const Case cases[] = {
        {false, false, "\xc9\xcd\xff\x1b[0m", "\xc9\xcd\xff\x1b[0m"},
        {true, false, "\xc9\xff", "\xc9\xff\xff"},
        // ╔ ═ and the no-break space of 255: UTF-8 never holds a 255, so nothing is doubled.
        {false, true, "\xc9\xcd\xff\x1b[0m\r\n", "╔═\u00a0\x1b[0m\r\n"},
        {true, true, "\xc9\xff\x10", "╔\u00a0►"},
    };
    for (const Case& c : cases) {
        LineCoding coding;
        coding.telnet = c.telnet;
        coding.caller_utf8 = c.utf8;
        std::string start = line_coding_start(coding);
        EXPECT_EQ(start.empty(), !c.telnet);
        std::string out;
        code_for_caller(coding, c.bytes, out);
        EXPECT_EQ(out, c.sent) << c.telnet << c.utf8;
    }
}

TEST(LineCoding, TakesAUtf8CallersBackspaceAsTheKey8AfterTheTelnetFrame) {
    struct Case {
        bool telnet;
        bool utf8;
        std::string raw;
        std::string keys;
        std::string replies;  // what telnet owes the caller
    };
    const Case cases[] = {
        {false, false, "a\x7f", "a\x7f", ""},
        {false, true, "a\x7f\x08", "a\x08\x08", ""},
        // An option the door does not know is refused; its number is no key.
        {true, true, "a\x7f" + iac({255}) + iac({do_, 127}), "a\x08\xff", iac({wont, 127})},
        {true, false, "\x7f\r\n", "\x7f\r", ""},
    };
    for (const Case& c : cases) {
        LineCoding coding;
        coding.telnet = c.telnet;
        coding.caller_utf8 = c.utf8;
        line_coding_start(coding);
        std::string keys = "k";
        std::string replies;
        decode_from_caller(coding, c.raw, keys, replies);
        EXPECT_EQ(keys, "k" + c.keys) << c.telnet << c.utf8;
        EXPECT_EQ(replies, c.replies) << c.telnet << c.utf8;
    }
}
