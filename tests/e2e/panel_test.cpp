// The caller's statistics panel and the operator's status lines, where the BBS's files put their
// figures.
#include <gtest/gtest.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

// Starts the comparison and gives both screens once its first wait has begun.
struct Screens {
    Screen operator_screen;
    Screen caller_screen;
};

Screens screens_at_first_wait(DoorRun& run, const std::filesystem::path& board,
                              std::vector<std::string> args, CallerLine line) {
    start_door(run, {.board = board, .args = std::move(args), .line = line});
    EXPECT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    if (line != CallerLine::none) {
        EXPECT_TRUE(wait_for_remote(run, any_key_prompt)) << printable(remote_bytes(run));
    }
    return {render_screen(local_bytes(run), ScreenBytes::cp437),
            render_screen(remote_bytes(run), ScreenBytes::cp437)};
}

}  // namespace

TEST(StatisticsPanel, ShowsTheAllowanceUploadsAndAveragesAtTheirFixedPlaces) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->uploads = 8;
    files.caller->downloads = 18;
    files.caller->upload_kb = 400;
    files.caller->download_kb = 1300;
    files.caller->today_kb = 120;  // of the 300 that level 50 may take at 2400 a day
    write_board(board.path, files);
    DoorRun run;
    Screens screens =
        screens_at_first_wait(run, board.path, {"B2400", "T30", "S"}, CallerLine::pty);

    for (const Screen* screen : {&screens.operator_screen, &screens.caller_screen}) {
        EXPECT_EQ(text_at(*screen, 16, 52, 28), "Download allowed :   180Kb │")
            << screen_dump(*screen);
        EXPECT_EQ(text_at(*screen, 16, 71, 7), "  180Kb");
        EXPECT_EQ(text_at(*screen, 19, 40, 5), "    8");
        EXPECT_EQ(text_at(*screen, 19, 58, 5), " 2.25");
        EXPECT_EQ(text_at(*screen, 20, 40, 5), "  400");
        EXPECT_EQ(text_at(*screen, 20, 58, 5), " 3.25");
        EXPECT_EQ(cell_text(*screen, 15, 2), "┌");
        EXPECT_EQ(cell_text(*screen, 21, 79), "┘");
    }
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

// Every figure of the panel differs from the others, so a figure in another's place shows: the
// messages read and posted, the calls and their ratio to the messages (52 / 16), the files and
// Kb down and up, their averages (18 / 8 and 1100 / 400), and the two ratios of LIMITS.CTL.
TEST(StatisticsPanel, ShowsEveryRowWithEachFigureInItsOwnPlace) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->last_read = 341;
    files.caller->msgs_posted = 16;
    files.caller->calls = 52;
    files.caller->downloads = 18;
    files.caller->uploads = 8;
    files.caller->download_kb = 1100;
    files.caller->upload_kb = 400;
    files.caller->today_kb = 120;
    files.limits = std::vector<LimitsLine>{{50, 60, {200, 250, 300, 350, 400}, 7, 12}};
    write_board(board.path, files);
    DoorRun run;
    Screens screens =
        screens_at_first_wait(run, board.path, {"B2400", "T30", "S"}, CallerLine::pty);

    const std::string line = repeated("─", 76);
    for (const Screen* screen : {&screens.operator_screen, &screens.caller_screen}) {
        EXPECT_EQ(text_at(*screen, 2, 2, 72), banner_text) << screen_dump(*screen);
        EXPECT_EQ(text_at(*screen, 15, 2, 78), "┌" + line + "┐") << screen_dump(*screen);
        EXPECT_EQ(text_at(*screen, 16, 2, 78),
                  "│     █▓▒░ YOUR STATISTICS ON THIS BOARD ░▒▓█     Download allowed :   180Kb │");
        EXPECT_EQ(text_at(*screen, 17, 2, 78), "├" + line + "┤");
        EXPECT_EQ(text_at(*screen, 18, 2, 78),
                  "│   Msg    LAST READ:   341   POSTED:    16    # CALLS:    52    RATIO:  3.25│");
        EXPECT_EQ(text_at(*screen, 19, 2, 78),
                  "│   Files   DOWNLOAD:    18   UPLOAD:     8    AVERAGE:  2.25    RATIO:  7.00│");
        EXPECT_EQ(text_at(*screen, 20, 2, 78),
                  "│   Kbytes  DOWNLOAD:  1100   UPLOAD:   400    AVERAGE:  2.75    RATIO: 12.00│");
        EXPECT_EQ(text_at(*screen, 21, 2, 78), "└" + line + "┘");
        // Black on cyan, the panel's colours, for the banner and the panel alike.
        for (auto [row, column] : {std::pair{2, 4}, std::pair{18, 24}, std::pair{20, 78}}) {
            const ScreenCell& cell = cell_at(*screen, row, column);
            EXPECT_TRUE(cell.foreground == 0 && cell.background == 6 && !cell.bold)
                << "row " << row << " column " << column;
        }
    }
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

// G0: the same screens in the terminal's own colours; only the prompt stays bright, and the
// operator's status lines keep their attribute, which the switch does not touch.
TEST(Monochrome, DrawsTheSameScreensInTheTerminalsOwnColours) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    Screens screens =
        screens_at_first_wait(run, board.path, {"G0", "B2400", "T30", "S"}, CallerLine::pty);

    for (const Screen* screen : {&screens.operator_screen, &screens.caller_screen}) {
        EXPECT_EQ(text_at(*screen, 2, 2, 72), banner_text) << screen_dump(*screen);
        EXPECT_EQ(text_at(*screen, 4, 9, 58),
                  "HOW YOU COMPARE WITH OTHERS  «« Same privileges as you  »»");
        EXPECT_EQ(text_at(*screen, 7, 2, 78), "╔" + repeated("═", 76) + "╗");
        // 40 calls against the 80 of the best user of level 50.
        EXPECT_EQ(text_at(*screen, 8, 2, 78),
                  "║  # Calls    : " + repeated("►", 30) + repeated("░", 30) + " ║")
            << screen_dump(*screen);
        EXPECT_EQ(text_at(*screen, 14, 2, 78), "╚" + repeated("═", 76) + "╝");
        EXPECT_EQ(text_at(*screen, 18, 2, 78),
                  "│   Msg    LAST READ:   340   POSTED:    12    # CALLS:    40    RATIO:  3.33│");
        EXPECT_EQ(text_at(*screen, 19, 2, 78),
                  "│   Files   DOWNLOAD:    18   UPLOAD:     6    AVERAGE:  3.00    RATIO:  5.00│");
        EXPECT_EQ(text_at(*screen, 20, 2, 78),
                  "│   Kbytes  DOWNLOAD:  2700   UPLOAD:   900    AVERAGE:  3.00    RATIO: 10.00│");
        EXPECT_EQ(text_at(*screen, 5, 27, 25), any_key_prompt);
        // The banner, the frame, a bar and the panel in the default colours, not bright.
        for (auto [row, column] : {std::pair{2, 4}, std::pair{7, 2}, std::pair{8, 18},
                                   std::pair{8, 50}, std::pair{18, 24}}) {
            const ScreenCell& cell = cell_at(*screen, row, column);
            EXPECT_TRUE(cell.foreground == -1 && cell.background == -1 && !cell.bold && !cell.blink)
                << "row " << row << " column " << column << "\n"
                << screen_dump(*screen);
        }
        const ScreenCell& prompt = cell_at(*screen, 5, 28);
        EXPECT_TRUE(prompt.bold && prompt.foreground == -1 && prompt.background == -1)
            << "the prompt is bright in the default colours";
    }
    const ScreenCell& status = cell_at(screens.operator_screen, 24, 75);
    EXPECT_EQ(status.foreground, 0) << "black";
    EXPECT_EQ(status.background, 7) << "on light grey";
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

TEST(StatusLines, ShowTheTimeLeftTodayBelowZeroWhenTheCallerUsedMore) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->minutes_used = 75;  // level 50 has 60 minutes a day
    write_board(board.path, files);
    DoorRun run;
    Screens screens = screens_at_first_wait(run, board.path, {"T30", "S"}, CallerLine::none);

    const Screen& screen = screens.operator_screen;
    EXPECT_EQ(row_text(screen, 23),
              " [ F1 ] Back to BBS     [ F2 ] That's it for today    [ F3 ] It's over for you..");
    EXPECT_EQ(text_at(screen, 24, 1, 80),
              " Name: John Caller                       - Level: 50    - Bd:    0- Time: -15   ")
        << screen_dump(screen);
    EXPECT_EQ(cell_at(screen, 24, 75).foreground, 0) << "black";
    EXPECT_EQ(cell_at(screen, 24, 75).background, 7) << "on light grey";
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

struct LimitsCase {
    std::string name;
    std::vector<std::uint16_t> levels;  // the lines of LIMITS.CTL in file order
    int baud;                           // 0: no B switch, a local call
    int allowance;                      // Download allowed, Kb
    int time_left;                      // the status line's Time
};

void PrintTo(const LimitsCase& tested, std::ostream* out) {
    *out << tested.name;
}

class LimitsLineChoice : public ::testing::TestWithParam<LimitsCase> {};

// The caller of level 60 has used 10 minutes and taken 20 Kb today. Each level's line holds
// its own minutes and a distinct allowance per speed, so the figures tell the line and field apart.
TEST_P(LimitsLineChoice, TakesTheLastLineAtOrBelowTheCallersLevelAndTheFieldOfTheSpeed) {
    const LimitsCase& tested = GetParam();
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->security = 60;
    files.caller->minutes_used = 10;
    files.caller->today_kb = 20;
    std::vector<LimitsLine> lines;
    for (std::uint16_t level : tested.levels) {
        auto base = static_cast<std::uint16_t>(level * 10);
        lines.push_back(
            {level,
             static_cast<std::int16_t>(level + 20),
             {static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
              static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 4),
              static_cast<std::uint16_t>(base + 5)},
             0,
             0});
    }
    files.limits = lines;
    write_board(board.path, files);

    std::vector<std::string> args{"T30", "S"};
    if (tested.baud > 0) args.insert(args.begin(), "B" + std::to_string(tested.baud));
    DoorRun run;
    Screens screens = screens_at_first_wait(run, board.path, args,
                                            tested.baud > 0 ? CallerLine::pty : CallerLine::none);

    char allowance[8];
    std::snprintf(allowance, sizeof allowance, "%5d", tested.allowance);
    EXPECT_EQ(text_at(screens.operator_screen, 16, 71, 7), std::string(allowance) + "Kb")
        << screen_dump(screens.operator_screen);
    // A speed of five digits widens the line, so the time is found after its label.
    std::string status = text_at(screens.operator_screen, 24, 1, 80);
    std::size_t label = status.find("- Time: ");
    ASSERT_NE(label, std::string::npos) << screen_dump(screens.operator_screen);
    char time_left[8];
    std::snprintf(time_left, sizeof time_left, "%-5d", tested.time_left);
    EXPECT_EQ(status.substr(label + 8, 5), time_left) << screen_dump(screens.operator_screen);
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitsLineChoice,
    ::testing::Values(LimitsCase{"AscendingAt2400", {10, 50, 100}, 2400, 503 - 20, 70 - 10},
                      LimitsCase{"AscendingAt300", {10, 50, 100}, 300, 501 - 20, 70 - 10},
                      LimitsCase{"AscendingAt9600", {10, 50, 100}, 9600, 505 - 20, 70 - 10},
                      LimitsCase{"LastApplyingLineWins", {50, 100, 10}, 2400, 103 - 20, 30 - 10},
                      LimitsCase{"LocalCall", {10, 50, 100}, 0, 2000 - 20, 70 - 10},
                      LimitsCase{"SpeedWithoutField", {10, 50, 100}, 19200, 2000 - 20, 70 - 10},
                      LimitsCase{"NoLineApplies", {100}, 2400, 0 - 20, 0 - 10}),
    [](const ::testing::TestParamInfo<LimitsCase>& each) { return each.param.name; });
