#include <gtest/gtest.h>

#include <filesystem>

#include "door/call_state.h"
#include "request/file_request.h"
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

TEST_F(BatchBoard, AWholeBatchIsRunAndDeleted) {
    call.batch_started = 1;
    call.batch_whole = 1;
    StdoutCapture screen;
    finish_transfer_batch();
    EXPECT_EQ(read_text(board / "DL" / "ONE.ZIP"), "one");
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_EQ(screen.text().find("cut short"), std::string::npos);
}

TEST_F(BatchBoard, ABatchCutShortIsDeletedWithoutACopy) {
    call.batch_started = 1;
    StdoutCapture screen;
    finish_transfer_batch();
    EXPECT_FALSE(fs::exists(board / "DL" / "ONE.ZIP"));
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_NE(screen.text().find("The file request was cut short: no file is copied"),
              std::string::npos);
}

TEST_F(BatchBoard, ABatchThisCallDidNotWriteIsNeverRun) {
    StdoutCapture screen;
    finish_transfer_batch();
    EXPECT_FALSE(fs::exists(board / "DL" / "ONE.ZIP"));
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_EQ(screen.text(), "");
}
