// The bytes of a whole comparison call, as the caller receives them, are those the door sent when
// it still wrote the line a byte at a time: tests/fixtures/screens holds that capture, taken from
// the real program, as a regression fixture.
#include <gtest/gtest.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const screens_dir = FILEWARDEN_SOURCE_DIR "/tests/fixtures/screens";

// The comparison on the typical board, the caller answering both prompts; ends with the door.
void run_answered_comparison(DoorRun& run, const std::filesystem::path& board, CallerLine line) {
    start_door(run, {.board = board, .args = {"B2400", "T30", "S"}, .line = line, .console_onlcr = false});
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, " "));
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt, 10s, 2)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "\r"));
    ASSERT_EQ(wait_exit(run), 0);
}

}  // namespace

class CallerBytes : public ::testing::TestWithParam<CallerLine> {};

TEST_P(CallerBytes, AreTheComparisonCallsBytesAsTheDoorHasAlwaysSentThem) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    run_answered_comparison(run, board.path, GetParam());
    Bytes expected = read_file(std::filesystem::path(screens_dir) / "comparison_caller.bin");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(printable(remote_bytes(run)), printable(std::string(expected.begin(), expected.end())));
}

INSTANTIATE_TEST_SUITE_P(Door, CallerBytes, ::testing::Values(CallerLine::pty, CallerLine::socket),
                         [](const ::testing::TestParamInfo<CallerLine>& each) {
                             return each.param == CallerLine::pty ? "PseudoTerminal" : "UnixSocket";
                         });
