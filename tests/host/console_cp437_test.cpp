#include "host/console_cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <utility>

namespace {

std::string byte_text(int byte) {
    return std::string(1, static_cast<char>(byte));
}

// The C library's own conversion of code page 437, for the bytes where it shows glyphs.
std::string iconv_cp437(const std::string& bytes) {
    iconv_t converter = iconv_open("UTF-8", "IBM437");
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = bytes;
    std::string out(bytes.size() * 4, '\0');
    char* in_at = in.data();
    char* out_at = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    std::size_t result = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) return {};
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace

TEST(Cp437ToUtf8, ShowsTheControlCodesAsTheirGlyphs) {
    const std::string glyphs[32] = {"",  "☺", "☻", "♥", "♦", "♣", "♠", "",  "",  "",  "",
                                    "♂", "♀", "",  "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                    "▬", "↨", "↑", "↓", "→", "",  "∟", "↔", "▲", "▼"};
    for (int byte = 1; byte < 32; ++byte) {
        if (glyphs[byte].empty()) continue;
        EXPECT_EQ(cp437_to_utf8(byte_text(byte)), glyphs[byte]) << "byte " << byte;
    }
}

TEST(Cp437ToUtf8, ShowsCharacterZeroAsABlank) {
    EXPECT_EQ(cp437_to_utf8(std::string("a\0b", 3)), "a b");
    EXPECT_EQ(cp437_glyphs_to_utf8(std::string("a\0b", 3)), "a b");
    EXPECT_EQ(cp437_glyphs_as_bytes(std::string("a\0b", 3)), "a b");
}

TEST(Cp437ToUtf8, PassesTheScreenControlsAsciiAndEscapeSequences) {
    for (int byte : {7, 8, 9, 10, 13, 27}) {
        EXPECT_EQ(cp437_to_utf8(byte_text(byte)), byte_text(byte)) << "byte " << byte;
    }
    std::string ascii;
    for (int byte = 32; byte < 127; ++byte) ascii += static_cast<char>(byte);
    EXPECT_EQ(cp437_to_utf8(ascii), ascii);
    EXPECT_EQ(cp437_to_utf8("\x1b[0;1;37;44mFiles\x1b[2J\r\n"), "\x1b[0;1;37;44mFiles\x1b[2J\r\n");
}

TEST(Cp437ToUtf8, ShowsTheUpperHalfAsTheCLibraryConvertsCodePage437) {
    std::string upper;
    for (int byte = 128; byte < 256; ++byte) upper += static_cast<char>(byte);
    std::string expected = iconv_cp437(upper);
    ASSERT_FALSE(expected.empty()) << "the C library has no IBM437 converter";
    EXPECT_EQ(cp437_to_utf8(upper), expected);
}

TEST(Cp437ToUtf8, GivesEveryByteButZeroItsOwnCharacter) {
    std::set<std::string> seen;
    for (int byte = 1; byte < 256; ++byte) seen.insert(cp437_to_utf8(byte_text(byte)));
    EXPECT_EQ(seen.size(), 255u);
    EXPECT_EQ(cp437_to_utf8("\x7f"), "⌂");
    EXPECT_EQ(cp437_to_utf8("\xff"), "\u00a0");
}

TEST(Cp437ToUtf8, TranslatesAMixedLineInOrder) {
    EXPECT_EQ(cp437_to_utf8("\xc9\xcd\xbb \x10 Hello\x07 \xb0\xb1\xb2\xdb\r\n"),
              "╔═╗ ► Hello\x07 ░▒▓█\r\n");
}

// Text the PC wrote into its screen memory: every byte is a cell, the control codes too.
TEST(Cp437Glyphs, ShowEveryByteAsAGlyphAndNoneReachesTheTerminalAsAControl) {
    const std::pair<int, const char*> screen_controls[] = {{7, "•"},  {8, "◘"},  {9, "○"},
                                                           {10, "◙"}, {13, "♪"}, {27, "←"}};
    for (auto [byte, glyph] : screen_controls) {
        EXPECT_EQ(cp437_glyphs_to_utf8(byte_text(byte)), glyph) << "byte " << byte;
    }
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    std::string shown = cp437_glyphs_to_utf8(every);
    std::set<std::string> seen;
    for (int byte = 1; byte < 256; ++byte) seen.insert(cp437_glyphs_to_utf8(byte_text(byte)));
    EXPECT_EQ(seen.size(), 255u) << "a glyph of its own for each byte but 0";
    for (unsigned char c : shown) EXPECT_TRUE(c >= 32 && c != 127) << "control byte " << int{c};
    // Beyond the six screen controls, the glyphs are the ones of the mirrored text.
    EXPECT_EQ(cp437_glyphs_to_utf8("\x10 \xb0\xdb \x7f"), cp437_to_utf8("\x10 \xb0\xdb \x7f"));
    EXPECT_EQ(cp437_glyphs_to_utf8("Evil\x1b]0;owned\x07\x1b[2J"), "Evil←]0;owned•←[2J");
}

TEST(Cp437Glyphs, KeepTheBytesForACodePage437TerminalButMakeEveryControlHarmless) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    std::string shown = cp437_glyphs_as_bytes(every);
    ASSERT_EQ(shown.size(), 256u);
    EXPECT_EQ(shown[0], ' ');
    for (int byte = 1; byte < 32; ++byte) EXPECT_EQ(shown[byte], '?') << "byte " << byte;
    EXPECT_EQ(shown[127], '?');
    EXPECT_EQ(shown.substr(32, 95), every.substr(32, 95));
    EXPECT_EQ(shown.substr(128), every.substr(128));
}
