// The operator's screen is the PC's 80 x 25 screen whatever the terminal's size; what the door
// writes to it directly is glyphs only; and every end leaves the terminal as the shell expects it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::string_view legend =
    " [ F1 ] Back to BBS     [ F2 ] That's it for today    [ F3 ] It's over for you..";

struct ConsoleCase {
    std::string name;
    int rows;
    int columns;
    std::string caller_name;
};

void PrintTo(const ConsoleCase& tested, std::ostream* out) {
    *out << tested.name;
}

class ConsoleSize : public ::testing::TestWithParam<ConsoleCase> {};

}  // namespace

// A caller at 38400 bps makes the name line 81 characters long, a long name longer still: the
// rest goes on at row 25 where the terminal has one, and nothing scrolls or runs on.
TEST_P(ConsoleSize, KeepsThePcLayoutWhenAStatusLineIsLongerThanItsRow) {
    const ConsoleCase& tested = GetParam();
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->name = tested.caller_name;
    write_board(board.path, files);
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"B38400", "T30", "S"},
                     .line = CallerLine::pty,
                     .console_rows = tested.rows,
                     .console_columns = tested.columns});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    Screen screen =
        render_screen(local_bytes(run), ScreenBytes::cp437, tested.rows, tested.columns);

    // The typical caller: level 50, 45 minutes left.
    std::string line = status_name_line(tested.caller_name, 50, 38400, 45);
    ASSERT_GT(line.size(), 80u);
    EXPECT_EQ(screen.rows_scrolled, 0) << screen_dump(screen);
    EXPECT_EQ(text_at(screen, 2, 3, 14), " ■ FILEWARDEN ") << screen_dump(screen);
    EXPECT_EQ(cell_text(screen, 7, 2), "╔");
    EXPECT_EQ(cell_text(screen, 14, 79), "╝");
    EXPECT_EQ(cell_text(screen, 15, 2), "┌");
    EXPECT_EQ(cell_text(screen, 21, 79), "┘");
    EXPECT_EQ(text_at(screen, 23, 1, 80), legend) << screen_dump(screen);
    EXPECT_EQ(text_at(screen, 24, 1, 80), line.substr(0, 80)) << screen_dump(screen);
    for (int row : {23, 24}) {
        EXPECT_LE(row_text(screen, row).size(), 80u) << "row " << row << " runs on";
    }
    if (tested.rows >= 25) {
        EXPECT_EQ(text_at(screen, 25, 1, static_cast<int>(line.size()) - 80), line.substr(80))
            << screen_dump(screen);
    }
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

INSTANTIATE_TEST_SUITE_P(
    LocalScreen, ConsoleSize,
    ::testing::Values(ConsoleCase{"CallerAt38400On80x24", 24, 80, "John Caller"},
                      ConsoleCase{"CallerAt38400On120x40", 40, 120, "John Caller"},
                      // The longest name a user record holds: 35 characters.
                      ConsoleCase{"LongNameOn80x25", 25, 80, "Bartholomew Aloysius Fitz-Smythe Jr"},
                      ConsoleCase{"LongNameOn80x24", 24, 80,
                                  "Bartholomew Aloysius Fitz-Smythe Jr"}),
    [](const ::testing::TestParamInfo<ConsoleCase>& each) { return each.param.name; });

// A caller's name from EXITINFO.BBS is shown as the PC showed it: its control codes are glyphs,
// and none of its escape sequences reaches the operator's terminal.
TEST(LocalScreen, ShowsTheControlCodesOfACallersNameAsGlyphs) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->name = "Evil\x1b]0;owned\x07\x1b[2J";
    write_board(board.path, files);
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"T30", "S"}, .locale = "C.UTF-8"});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    std::string local = local_bytes(run);
    Screen screen = render_screen(local, ScreenBytes::utf8);

    EXPECT_EQ(text_at(screen, 24, 1, 28), " Name: Evil←]0;owned•←[2J   ") << screen_dump(screen);
    EXPECT_EQ(screen.title, "") << "the name set the terminal's title";
    EXPECT_EQ(cell_text(screen, 15, 2), "┌") << "the name cleared the screen\n"
                                             << screen_dump(screen);
    EXPECT_EQ(local.find("\x1b]"), std::string::npos) << printable(local);
    EXPECT_EQ(local.find("\x1b[2J", local.find("\x1b[23;1H")), std::string::npos)
        << printable(local);
    send_local(run, "\x1bOP");
    ASSERT_EQ(wait_exit(run), 0);
}

// Keys typed while the door pauses before its end are the door's, not the shell's next command.
// (This needs the real closing pause.)
TEST(LocalScreen, DropsKeysTypedDuringTheClosingPause) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    // The keys come during the real closing pause.
    start_door(run, {.board = board.path, .args = {"T30", "S"}, .real_pauses = true});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(still_running(run)) << "the closing pause is over already";
    send_local(run, "rm -rf *\r");
    ASSERT_EQ(wait_exit(run), 0);

    int waiting = -1;
    ASSERT_EQ(ioctl(run.console_slave, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << "keys left for the shell";
    std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
}
