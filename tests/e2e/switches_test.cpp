// The command line as the BBS gives it: which port, which job, and the switches that end the call
// at once.
#include <gtest/gtest.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::string_view frame_bottom_right = "\xBC";  // ╝, the last character of the frame

// Answers the two waits of the comparison from the caller's side and lets the door end.
void answer_comparison_from_line(DoorRun& run) {
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "x"));
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt, 10s, 2)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "\r"));
}

}  // namespace

TEST(DoorSwitches, OpensThePortOfPAtTheSpeedOfBAndRunsTheJobOfS) {
    TempDir board;
    write_board(board.path, typical_board());
    // A COM1 that is no line at all: a door that opened it would have no caller.
    write_file(board / "COM1", std::string_view("not a line"));
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"P2", "B2400", "T30", "S"},
                     .line = CallerLine::pty,
                     .line_name = "COM2"});

    ASSERT_TRUE(wait_for_remote(run, "\x1b[8CHOW YOU COMPARE WITH OTHERS"))
        << printable(remote_bytes(run));
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    Screen operator_screen = render_screen(local_bytes(run), ScreenBytes::cp437);
    EXPECT_EQ(text_at(operator_screen, 24, 56, 11), " - Bd: 2400") << screen_dump(operator_screen);
    answer_comparison_from_line(run);
    EXPECT_EQ(wait_exit(run), 0);
    EXPECT_TRUE(remote_bytes(run).ends_with(exit_clear_bytes)) << printable(remote_bytes(run));
}

// A port number of any length is some port without a COM entry: no line, and the call runs on.
TEST(DoorSwitches, TakesAPortNumberOfAnyLengthAsAPortWithoutALine) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"P-99999999999", "B2400", "T30", "S"},
                     .line = CallerLine::pty});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    Screen operator_screen = render_screen(local_bytes(run), ScreenBytes::cp437);
    EXPECT_EQ(text_at(operator_screen, 24, 56, 11), " - Bd:    0") << screen_dump(operator_screen);
    EXPECT_EQ(remote_bytes(run), "") << "COM1 is not the line of that port";
    send_local(run, "\x1bOP");
    ASSERT_EQ(wait_exit(run), 0);
    EXPECT_EQ(exit_path_fault(local_bytes(run), ScreenBytes::cp437), "")
        << printable(local_bytes(run));
}

struct JobCase {
    std::string name;
    std::vector<std::string> args;
    int column;         // where the title begins on row 4
    std::string title;  // as the screen shows it
};

void PrintTo(const JobCase& tested, std::ostream* out) {
    *out << tested.name;
}

class JobTitle : public ::testing::TestWithParam<JobCase> {};

// The switch further left decides the job; the letters count in either case.
TEST_P(JobTitle, ShowsTheTitleOfTheJobTheSwitchesChose) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path, .args = GetParam().args});
    ASSERT_TRUE(wait_for_local(run, frame_bottom_right)) << printable(local_bytes(run));
    // The screen as the frame left it: a job may clear it soon after (the upload check on a
    // board without a system log).
    std::string drawn = local_bytes(run);
    drawn.resize(drawn.find(frame_bottom_right) + frame_bottom_right.size());
    Screen screen = render_screen(drawn, ScreenBytes::cp437);
    EXPECT_EQ(row_text(screen, 4),
              std::string(static_cast<std::size_t>(GetParam().column - 1), ' ') + GetParam().title)
        << screen_dump(screen);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, JobTitle,
    ::testing::Values(
        JobCase{"S", {"S", "T30"}, 9, "HOW YOU COMPARE WITH OTHERS  «« Same privileges as you  »»"},
        JobCase{"LowerCaseS",
                {"s", "t30"},
                9,
                "HOW YOU COMPARE WITH OTHERS  «« Same privileges as you  »»"},
        JobCase{"SLeftOfU",
                {"S", "U", "T30"},
                9,
                "HOW YOU COMPARE WITH OTHERS  «« Same privileges as you  »»"},
        JobCase{"SlashUIgnored",
                {"/U", "S", "T30"},
                9,
                "HOW YOU COMPARE WITH OTHERS  «« Same privileges as you  »»"},
        JobCase{"ULeftOfS",
                {"U", "S", "T30"},
                8,
                "VERIFICATION OF UPLOADS »» DUPLICATA - DESCRIPTION - UNWANTED ««"}),
    [](const ::testing::TestParamInfo<JobCase>& each) { return each.param.name; });

struct EndCase {
    std::string name;
    std::vector<std::string> args;
};

void PrintTo(const EndCase& tested, std::ostream* out) {
    *out << tested.name;
}

class EndsAtOnce : public ::testing::TestWithParam<EndCase> {};

// No time limit for the comparison, or an empty download directory: no screen, only the exit path.
TEST_P(EndsAtOnce, PausesAndShowsOnlyTheClosingLine) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    auto started = std::chrono::steady_clock::now();
    start_door(run, {.board = board.path, .args = GetParam().args, .real_pauses = true});
    ASSERT_EQ(wait_exit(run), 0);
    auto took = std::chrono::steady_clock::now() - started;

    std::string local = local_bytes(run);
    std::string prefix = std::string(console_start_bytes) + std::string(exit_clear_bytes);
    ASSERT_TRUE(local.starts_with(prefix)) << printable(local);
    EXPECT_EQ(closing_line_fault(std::string_view(local).substr(prefix.size()), ScreenBytes::cp437),
              "")
        << printable(local);
    EXPECT_GE(took, 4500ms) << "the closing pause of 5 seconds";
}

INSTANTIATE_TEST_SUITE_P(Switches, EndsAtOnce,
                         ::testing::Values(EndCase{"SWithoutT", {"S"}},
                                           EndCase{"SAndBWithoutT", {"B2400", "S"}},
                                           EndCase{"EmptyD", {"D", "T30"}},
                                           EndCase{"DOfABackslashOnly", {"S", "D\\", "T30"}}),
                         [](const ::testing::TestParamInfo<EndCase>& each) {
                             return each.param.name;
                         });
