/*
 * Writes a LIMITS.CTL into a temporary working directory, puts a caller's level and speed into the
 * global call state, runs read_limits() and checks the time, download and ratio limits it leaves
 * there. The cases cover which line applies to a level, which column applies to a speed, and how
 * irregular lines are split. Call state is cleared before each read, so a limit that no line sets
 * shows as zero.
 */
#include "bbsfiles/limits.h"

#include <gtest/gtest.h>

#include "door/call_state.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

struct LimitsFixture : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    void SetUp() override { reset_call_state(); }
    // Security and baud must be set after the reset, which would wipe them, and before
    // read_limits(), which chooses by them.
    void read_as(std::uint16_t security, std::int32_t baud, std::string_view limits) {
        write_file(board / "LIMITS.CTL", limits);
        reset_call_state();
        call.security = security;
        call.baud = baud;
        read_limits();
    }
};

// Levels 10, 50 and 100; each speed field tells the line and the speed apart.
const std::string three_levels =
    "10 30 101 102 103 104 105 1 2\r\n"
    "50 60 501 502 503 504 505 3 4\r\n"
    "100 90 1001 1002 1003 1004 1005 5 6\r\n";

TEST_F(LimitsFixture, TakesTheLastLineNotAboveTheCallersLevelAtTheCallersSpeed) {
    struct Case {
        std::int32_t baud;
        std::uint16_t kb;
    };
    // For level 60 the lines of 10 and 50 apply and that of 100 does not. Speeds without a column
    // of their own, 0 among them, give 2000 KB.
    for (Case c : {Case{300, 501}, Case{1200, 502}, Case{2400, 503}, Case{4800, 504},
                   Case{9600, 505}, Case{0, 2000}, Case{19200, 2000}, Case{14400, 2000}}) {
        SCOPED_TRACE(c.baud);
        read_as(60, c.baud, three_levels);
        EXPECT_EQ(call.download_limit_kb, c.kb);
        EXPECT_EQ(call.time_limit, 60);
        EXPECT_EQ(call.files_ratio, 3);
        EXPECT_EQ(call.kb_ratio, 4);
    }
}

TEST_F(LimitsFixture, TheLastApplyingLineWinsWhateverTheOrder) {
    read_as(60, 2400,
            "50 60 501 502 503 504 505 3 4\r\n"
            "100 90 1001 1002 1003 1004 1005 5 6\r\n"
            "10 30 101 102 103 104 105 1 2\r\n");
    EXPECT_EQ(call.time_limit, 30);
    EXPECT_EQ(call.download_limit_kb, 103);
}

TEST_F(LimitsFixture, ALevelEqualToTheCallersApplies) {
    read_as(100, 1200, three_levels);
    EXPECT_EQ(call.download_limit_kb, 1002);
    read_as(9, 1200, three_levels);  // below every line
    EXPECT_EQ(call.time_limit, 0);
    EXPECT_EQ(call.download_limit_kb, 0);
}

TEST_F(LimitsFixture, RunsOfSpacesSeparateAndShortLinesKeepTheEarlierTime) {
    // The first line gives 45 minutes, 5 KB and ratios 7 and 8; the second then replaces all but
    // the minutes.
    read_as(60, 9600,
            "  10   45   1 2 3 4 5   7   8\n"  // lone LF ends a line too
            "20\r\n");                         // applies: no time, no speeds, no ratios
    EXPECT_EQ(call.time_limit, 45);
    EXPECT_EQ(call.download_limit_kb, 2000);
    EXPECT_EQ(call.files_ratio, 0);
    EXPECT_EQ(call.kb_ratio, 0);
}

TEST_F(LimitsFixture, ATabBelongsToItsFieldAndABlankLineIsNoLevel) {
    // Were the tab a separator, the fields would shift by one and files_ratio would read 1. A
    // blank line taken as level 0 would clear it.
    read_as(60, 300,
            "10 30 111\t222 1 1 1 1 9 9\r\n"  // field 3 reads as 111
            "\r\n"
            "   \r\n");
    EXPECT_EQ(call.download_limit_kb, 111);
    EXPECT_EQ(call.files_ratio, 9);
}

TEST_F(LimitsFixture, ALongLineCountsAsSeveral) {
    // The first 79 characters end inside the padding; the rest, "5 99", is a line of level 5.
    std::string line = "10 30 1 2 3 4 5 6 7" + std::string(79 - 19, ' ') + "5 99\r\n";
    read_as(60, 300, line);
    EXPECT_EQ(call.time_limit, 99);
    EXPECT_EQ(call.download_limit_kb, 2000);
}

TEST_F(LimitsFixture, WithoutTheFileNothingChanges) {
    // Not through read_as(), which would create the file.
    reset_call_state();
    call.security = 60;
    read_limits();
    EXPECT_EQ(call.time_limit, 0);
    EXPECT_EQ(call.download_limit_kb, 0);
}

TEST_F(LimitsFixture, TheSampleWriterMakesATableTheDoorReads) {
    LimitsLine line;
    line.level = 50;
    line.minutes = 75;
    // In the order 300, 1200, 2400, 4800, 9600, so 2400 picks the third value.
    line.kb_by_speed = {1, 2, 300, 4, 5};
    line.files_ratio = 10;
    line.kb_ratio = 20;
    read_as(50, 2400, limits_ctl({line}));
    EXPECT_EQ(call.time_limit, 75);
    EXPECT_EQ(call.download_limit_kb, 300);
    EXPECT_EQ(call.files_ratio, 10);
    EXPECT_EQ(call.kb_ratio, 20);
}

}  // namespace
