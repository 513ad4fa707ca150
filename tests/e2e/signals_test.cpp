// Hang-up, termination and interrupt signals end the call as a lost carrier would.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

class EndSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndSignal, EndsTheCallThroughTheExitPathAndGivesTheTerminalItsModeBack) {
    TempDir board;
    write_board(board.path, typical_board());
    Bytes before = read_file(board / "EXITINFO.BBS");
    age_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"B2400", "T30", "S"}, .line = CallerLine::pty});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));

    termios during{};
    ASSERT_EQ(tcgetattr(run.console_slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u) << "raw keys while the door runs";

    ASSERT_EQ(kill(run.pid, GetParam()), 0);
    ASSERT_EQ(wait_exit(run), 0);

    std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
    EXPECT_NE(remote_bytes(run).find(exit_clear_bytes), std::string::npos)
        << "the caller's screen is cleared too";
    EXPECT_TRUE(written_since_aged(board / "EXITINFO.BBS"));
    EXPECT_EQ(read_file(board / "EXITINFO.BBS"), before) << "the counters went back unchanged";

    termios after{};
    ASSERT_EQ(tcgetattr(run.console_slave, &after), 0);
    constexpr tcflag_t cooked = ECHO | ICANON | ISIG;  // a new terminal's own mode
    EXPECT_EQ(after.c_lflag & cooked, cooked) << "the console's own mode is back";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGHUP, SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& each) {
                             return std::string(sigabbrev_np(each.param));
                         });

}  // namespace
