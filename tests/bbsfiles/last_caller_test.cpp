#include "bbsfiles/last_caller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/call_state.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

struct LastCallerFixture : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    void SetUp() override {
        reset_call_state();
        call.baud = 19200;  // what the B switch gave
    }
};

// Only the last record counts, whatever the records before it say.
TEST_F(LastCallerFixture, TakesTheNameAndSpeedOfTheLastCall) {
    write_bytes(board / "LASTCALL.BBS",
                lastcall_bbs({{"Early Bird", 9600}, {"Middle Man", 0}, {"Late Caller", 2400}}));
    ASSERT_EQ(read_last_caller(), 1);
    EXPECT_EQ(call.last_caller_name, "Late Caller");
    EXPECT_EQ(call.baud, 2400);
}

// Measured from the end, so the one record of a file of any length is found; a local call is 0.
TEST_F(LastCallerFixture, ALocalCallGivesSpeedZero) {
    write_bytes(board / "lastcall.bbs", lastcall_bbs({{"Sysop At Home", 0}}));
    ASSERT_EQ(read_last_caller(), 1);
    EXPECT_EQ(call.last_caller_name, "Sysop At Home");
    EXPECT_EQ(call.baud, 0);
}

TEST_F(LastCallerFixture, AnUnsignedSpeedAboveThe16BitSignRange) {
    write_bytes(board / "LASTCALL.BBS", lastcall_bbs({{"Fast", 57600}}));
    ASSERT_EQ(read_last_caller(), 1);
    EXPECT_EQ(call.baud, 57600);
}

// A file of just the two fields is enough.
TEST_F(LastCallerFixture, EightyBytesHoldTheLastRecord) {
    BoardBytes least = lastcall_bbs({{"Older", 300}, {"Least", 1200}});
    least.erase(least.begin(), least.end() - 80);
    write_bytes(board / "LASTCALL.BBS", least);
    ASSERT_EQ(read_last_caller(), 1);
    EXPECT_EQ(call.last_caller_name, "Least");
    EXPECT_EQ(call.baud, 1200);
}

// A name whose length byte counts past its field ends where the speed begins.
TEST_F(LastCallerFixture, ANameCountingPastItsFieldEndsAtTheSpeed) {
    BoardBytes bytes = lastcall_bbs({{"Long Named Caller", 2400}});
    const std::size_t name_at = bytes.size() - 80;
    bytes[name_at] = 255;
    write_bytes(board / "LASTCALL.BBS", bytes);
    ASSERT_EQ(read_last_caller(), 1);
    EXPECT_EQ(call.last_caller_name, "Long Named Caller" + std::string(1, '\0'));
    EXPECT_EQ(call.baud, 2400);
}

// A missing file, one too short for the two fields, or a directory in its place: nothing
// read, the speed of the B switch kept.
TEST_F(LastCallerFixture, AFileThatCannotServeChangesNothing) {
    EXPECT_EQ(read_last_caller(), 0);

    BoardBytes short_file = lastcall_bbs({{"Short", 2400}});
    short_file.erase(short_file.begin(), short_file.end() - 79);
    write_bytes(board / "LASTCALL.BBS", short_file);
    EXPECT_EQ(read_last_caller(), 0);

    std::filesystem::remove(board / "LASTCALL.BBS");
    std::filesystem::create_directory(board / "LASTCALL.BBS");  // cannot be opened for update
    EXPECT_EQ(read_last_caller(), 0);

    EXPECT_EQ(call.last_caller_name, "");
    EXPECT_EQ(call.baud, 19200);
}

}  // namespace
