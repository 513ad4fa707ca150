// A caller through a real terminal program: socat carries the door's line to a TCP
// connection, as a telnet BBS does, and the caller reads and answers over it.
#include <gtest/gtest.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/socat_line.h"
#include "tests/support/temp_dir.h"

TEST(TerminalCaller, ReadsTheComparisonOverTcpAndEndsItsWaits) {
    if (!program_on_path("socat")) GTEST_SKIP() << "socat is not installed";
    TempDir board;
    write_board(board.path, typical_board());
    SocatLine socat;
    std::string fault = start_socat_line(socat, board / "COM1");
    ASSERT_EQ(fault, "");

    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"B9600", "T30", "S"},
                     .line = CallerLine::given,
                     .given_line = socat.client});
    socat.client = -1;

    ASSERT_TRUE(wait_for_remote(run, any_key_prompt)) << printable(remote_bytes(run));
    Screen caller_screen = render_screen(remote_bytes(run), ScreenBytes::cp437);
    EXPECT_EQ(text_at(caller_screen, 4, 9, 27), "HOW YOU COMPARE WITH OTHERS")
        << screen_dump(caller_screen);
    // 40 calls against the 80 of the best user of level 50.
    EXPECT_EQ(text_at(caller_screen, 8, 18, 60), repeated("►", 30) + repeated("░", 30))
        << screen_dump(caller_screen);
    EXPECT_EQ(text_at(caller_screen, 5, 27, 25), any_key_prompt);

    ASSERT_TRUE(send_remote(run, "x"));
    ASSERT_TRUE(wait_for_remote(run, "All categories - Any Privileges"))
        << printable(remote_bytes(run));
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt, 10s, 2)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "\r"));
    ASSERT_EQ(wait_exit(run), 0);

    EXPECT_TRUE(remote_bytes(run).ends_with(exit_clear_bytes)) << printable(remote_bytes(run));
    Screen operator_screen =
        render_screen(before_last(local_bytes(run), exit_clear_bytes), ScreenBytes::cp437);
    EXPECT_EQ(text_at(operator_screen, 24, 56, 11), " - Bd: 9600") << screen_dump(operator_screen);
}
