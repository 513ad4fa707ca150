#include "request/transfer_batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/call_state.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A board directory whose dwdolbin.bat copies one file into DL.
struct BatchBoard : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};

    void SetUp() override {
        reset_call_state();
        fs::create_directories(board / "AREA");
        fs::create_directories(board / "DL");
        write_file(board / "AREA" / "ONE.ZIP", "one");
        write_file(board / "dwdolbin.bat", "\r\ncopy AREA\\ONE.ZIP DL");
    }
};

}  // namespace

// Batch flag B3, single-file flag C5, as the switches FB3 XC5 leave them.
void name_flags() {
    call.flag_letter = 'B';
    call.batch_flag_set = 1;
    call.batch_flag_bit = 2;
    call.single_flag_set = 2;
    call.single_flag_bit = 4;
}

TEST_F(BatchBoard, AWholeBatchIsRunAndDeletedAndTheProtocolsFlagRaised) {
    for (std::int16_t single_file : {std::int16_t{0}, std::int16_t{1}}) {
        SCOPED_TRACE(single_file == 1 ? "single file" : "batch");
        reset_call_state();
        name_flags();
        write_file(board / "dwdolbin.bat", "\r\ncopy AREA\\ONE.ZIP DL");
        fs::remove(board / "DL" / "ONE.ZIP");
        call.batch_started = 1;
        call.batch_whole = 1;
        call.batch_single_file = single_file;
        StdoutCapture screen;
        finish_transfer_batch();
        EXPECT_EQ(read_text(board / "DL" / "ONE.ZIP"), "one");
        EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
        EXPECT_EQ(screen.text().find("cut short"), std::string::npos);
        EXPECT_EQ(call.batch_flags, single_file == 1 ? 0x00 : 0x04);
        EXPECT_EQ(call.single_flags, single_file == 1 ? 0x10 : 0x00);
    }
}

TEST_F(BatchBoard, ABatchThatCopiedNothingRaisesNoFlag) {
    name_flags();
    fs::remove(board / "AREA" / "ONE.ZIP");  // the one copy fails
    call.batch_started = 1;
    call.batch_whole = 1;
    StdoutCapture screen;
    finish_transfer_batch();
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_NE(screen.text().find("Cannot find the file AREA\\ONE.ZIP"), std::string::npos);
    EXPECT_EQ(call.batch_flags, 0x00);
    EXPECT_EQ(call.single_flags, 0x00);
}

TEST_F(BatchBoard, ABatchCutShortIsDeletedWithoutACopyOrAFlag) {
    name_flags();
    call.batch_started = 1;
    StdoutCapture screen;
    finish_transfer_batch();
    EXPECT_FALSE(fs::exists(board / "DL" / "ONE.ZIP"));
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_NE(screen.text().find("The file request was cut short: no file is copied"),
              std::string::npos);
    EXPECT_EQ(call.batch_flags, 0x00);
}

TEST_F(BatchBoard, ABatchThisCallDidNotWriteIsNeverRun) {
    StdoutCapture screen;
    finish_transfer_batch();
    EXPECT_FALSE(fs::exists(board / "DL" / "ONE.ZIP"));
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_EQ(screen.text(), "");
}
