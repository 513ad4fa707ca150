#include "host/dos_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DosUpper, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(dos_upper("files.bbs"), "FILES.BBS");
    EXPECT_EQ(dos_upper("Mary Walker 1-9_z"), "MARY WALKER 1-9_Z");
    // Code page 437's accented letters are bytes above 127 and stay as they are.
    EXPECT_EQ(dos_upper("\x82t\x82"), "\x82T\x82");
}

TEST(DosEqual, ComparesWholeTextsWithoutRegardToCase) {
    EXPECT_TRUE(dos_equal("john smith", "JOHN SMITH"));
    EXPECT_TRUE(dos_equal("", ""));
    EXPECT_FALSE(dos_equal("JOHN", "JOHN SMITH"));
    EXPECT_FALSE(dos_equal("JOHN SMITH", "JOHN"));
    EXPECT_FALSE(dos_equal("\x82", "\x90"));  // no folding above ASCII
    EXPECT_FALSE(dos_equal("[", "{"));        // 0x5B and 0x7B differ by 32 but are no letters
}

TEST(DosStartsWith, ComparesOverThePrefixOnly) {
    EXPECT_TRUE(dos_starts_with("FOO.ZIP", "foo"));
    EXPECT_TRUE(dos_starts_with("anything", ""));
    EXPECT_FALSE(dos_starts_with("FO", "foo"));
}

TEST(DosAtoi, ReadsAsTheCLibraryDoes) {
    EXPECT_EQ(dos_atoi("  42x"), 42);
    EXPECT_EQ(dos_atoi("-17"), -17);
    EXPECT_EQ(dos_atoi("+8"), 8);
    EXPECT_EQ(dos_atoi("abc"), 0);
    EXPECT_EQ(dos_atoi(""), 0);
    EXPECT_EQ(dos_atoi("19200\n"), 19200);
    EXPECT_EQ(dos_atoi("- 3"), 0);
    EXPECT_EQ(dos_atoi("99999999999999999999"), 2147483647);
    EXPECT_EQ(dos_atoi("-99999999999999999999"), -2147483647 - 1);
}

}  // namespace
