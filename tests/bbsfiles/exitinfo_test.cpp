#include "bbsfiles/exitinfo.h"

#include <gtest/gtest.h>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/file_binary.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

UserFields sample_caller() {
    UserFields caller;
    caller.name = "Grace Caller";
    caller.flags = {0x11, 0x22, 0x44, 0x88};
    caller.msgs_posted = 12;
    caller.last_read = 345;
    caller.security = 50;
    caller.calls = 77;
    caller.uploads = 5;
    caller.downloads = 20;
    caller.upload_kb = 300;
    caller.download_kb = 1500;
    caller.today_kb = 120;
    caller.minutes_used = 14;
    return caller;
}

struct ExitinfoFixture : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    BoardBytes before = exitinfo(sample_caller());
    void SetUp() override {
        reset_call_state();
        write_bytes(board / "EXITINFO.BBS", before);
    }
    // The offsets at which the file now differs from what the BBS left.
    std::vector<std::size_t> changed_offsets() {
        Bytes after = read_file(board / "EXITINFO.BBS");
        EXPECT_EQ(after.size(), before.size());
        std::vector<std::size_t> changed;
        for (std::size_t at = 0; at < std::min(after.size(), before.size()); ++at)
            if (after[at] != before[at]) changed.push_back(at);
        return changed;
    }
};

TEST_F(ExitinfoFixture, ReadsTheCallersNameAndCounters) {
    read_exitinfo();
    EXPECT_EQ(call.user_name, "Grace Caller");
    EXPECT_EQ(call.msgs_posted, 12);
    EXPECT_EQ(call.last_read, 345);
    EXPECT_EQ(call.security, 50);
    EXPECT_EQ(call.calls, 77);
    EXPECT_EQ(call.uploads, 5);
    EXPECT_EQ(call.downloads, 20);
    EXPECT_EQ(call.upload_kb, 300);
    EXPECT_EQ(call.download_kb, 1500);
    EXPECT_EQ(call.today_kb, 120);
    EXPECT_EQ(call.minutes_used, 14);
}

TEST_F(ExitinfoFixture, ReadsTheFlagBytesOfBothFlagsSetsSetAForASwitchNotGiven) {
    call.batch_flag_set = 1;
    call.single_flag_set = 2;
    read_exitinfo();
    EXPECT_EQ(call.batch_flags, 0x22);
    EXPECT_EQ(call.single_flags, 0x44);

    reset_call_state();
    call.batch_flag_set = 3;
    read_exitinfo();
    EXPECT_EQ(call.batch_flags, 0x88);
    EXPECT_EQ(call.single_flags, 0x11);
}

TEST_F(ExitinfoFixture, WritesBackExactlyTheCountersAndBothFlagBytes) {
    call.batch_flag_set = 1;
    call.single_flag_set = 2;
    read_exitinfo();
    call.batch_flags = 0x23;
    call.single_flags = 0x45;
    call.minutes_used = 1000;
    call.security = 0;
    call.msgs_posted = 999;  // never written back
    call.last_read = 999;
    write_exitinfo();
    std::vector<std::size_t> expected = {362, 363, 373, 387, 388};
    EXPECT_EQ(changed_offsets(), expected);
    Bytes after = read_file(board / "EXITINFO.BBS");
    EXPECT_EQ(read_u16le(after, 387), 1000);
    EXPECT_EQ(read_u16le(after, 373), 0);
    EXPECT_EQ(after[362], 0x23);
    EXPECT_EQ(after[363], 0x45);
}

TEST_F(ExitinfoFixture, WithoutFlagSwitchesSetAIsTheFlagByteWrittenBack) {
    read_exitinfo();
    call.single_flags = 0x13;  // flag 2 of set A raised
    call.uploads = 6;
    write_exitinfo();
    std::vector<std::size_t> expected = {361, 377};
    EXPECT_EQ(changed_offsets(), expected);
    EXPECT_EQ(read_file(board / "EXITINFO.BBS")[361], 0x13);
}

TEST_F(ExitinfoFixture, WhenBothFlagsLieInOneSetTheSingleFileFlagsRemain) {
    call.batch_flag_set = call.single_flag_set = 0;
    read_exitinfo();
    call.batch_flags = 0x01;
    call.single_flags = 0x02;
    write_exitinfo();
    EXPECT_EQ(read_file(board / "EXITINFO.BBS")[361], 0x02);
}

TEST_F(ExitinfoFixture, ACallEndedBeforeTheRecordWasReadWritesNothing) {
    call.security = 0;
    call.minutes_used = 1000;
    write_exitinfo();
    EXPECT_TRUE(changed_offsets().empty());
}

// A file of just the fields read still serves; a name whose length byte counts past its field
// is its field's 35 characters, and the counters are read as they lie.
TEST_F(ExitinfoFixture, TheLeastFileServesAndANameCountingPastItsFieldIsCutThere) {
    before.resize(exitinfo_least_bytes);
    before[241] = 255;
    write_bytes(board / "EXITINFO.BBS", before);
    read_exitinfo();
    EXPECT_EQ(call.user_name, std::string(before.begin() + 242, before.begin() + 277));
    EXPECT_EQ(call.security, 50);
    EXPECT_EQ(call.today_kb, 120);
    EXPECT_EQ(call.minutes_used, 14);
}

TEST_F(ExitinfoFixture, AShortOrMissingRecordEndsTheDoorAndKeepsEveryByte) {
    before.resize(exitinfo_least_bytes - 1);
    write_bytes(board / "EXITINFO.BBS", before);
    {
        StdoutCapture screen;
        EXPECT_THROW(read_exitinfo(), FatalEnd);
        EXPECT_EQ(screen.text(), "\nUnable to read EXITINFO.BBS\n\n");
    }
    write_exitinfo();
    EXPECT_EQ(read_file(board / "EXITINFO.BBS"), before);

    std::filesystem::remove(board / "EXITINFO.BBS");
    StdoutCapture screen;
    EXPECT_THROW(read_exitinfo(), FatalEnd);
    EXPECT_EQ(screen.text(), "\nUnable to read EXITINFO.BBS\n\n");
}

TEST(ComputeAverages, DividesOrFallsBack) {
    struct Case {
        std::uint16_t download_kb, upload_kb, downloads, uploads, calls, msgs;
        float kb_average, files_average, msg_ratio;
    };
    const Case cases[] = {
        {150, 0, 9, 0, 10, 0, 150.0f, 9.0f, 0.0f},
        {300, 200, 3, 4, 10, 4, 1.5f, 0.75f, 2.5f},
        {65535, 1, 0, 7, 0, 3, 65535.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        reset_call_state();
        call.download_kb = c.download_kb;
        call.upload_kb = c.upload_kb;
        call.downloads = c.downloads;
        call.uploads = c.uploads;
        call.calls = c.calls;
        call.msgs_posted = c.msgs;
        EXPECT_FLOAT_EQ(compute_averages(), c.msg_ratio);
        EXPECT_FLOAT_EQ(call.kb_average, c.kb_average);
        EXPECT_FLOAT_EQ(call.files_average, c.files_average);
    }
}

}  // namespace
