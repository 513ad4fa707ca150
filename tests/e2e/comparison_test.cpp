// The comparison with the other users as the caller sees it: six bars against the best
// of the caller's level, then against the best of all users.
#include <gtest/gtest.h>

#include <array>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::array<std::string_view, 6> labels = {
    " # Calls    :", " # Upload   :", " Kb Upload  :",
    " # Download :", " Kb Download:", "# Msg Posted:"};
using Bars = std::array<int, 6>;  // the lengths on rows 8 to 13

std::string bar(int filled) {
    return repeated("►", filled) + repeated("░", 60 - filled);
}

// Checks the six labels and bars of a chart on the screen.
void expect_chart(const Screen& screen, const Bars& lengths, std::string_view which) {
    for (int i = 0; i < 6; ++i) {
        int row = 8 + i;
        EXPECT_EQ(text_at(screen, row, 4, 13), labels[static_cast<std::size_t>(i)])
            << which << " row " << row;
        EXPECT_EQ(text_at(screen, row, 18, 60), bar(lengths[static_cast<std::size_t>(i)]))
            << which << " row " << row << "\n"
            << screen_dump(screen);
        EXPECT_EQ(cell_text(screen, row, 78), " ");
        EXPECT_EQ(cell_text(screen, row, 79), "║");
    }
}

// Runs the comparison through both waits, keeping the operator's screen at each.
struct Charts {
    Screen same_level;
    Screen overall;
};

Charts run_both_charts(DoorRun& run, const std::filesystem::path& board) {
    Charts charts;
    start_door(run, {.board = board, .args = {"T30", "S"}, .locale = "C.UTF-8"});
    EXPECT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    charts.same_level = render_screen(local_bytes(run), ScreenBytes::utf8);
    send_local(run, "x");
    EXPECT_TRUE(wait_for_local(run, any_key_prompt, 10s, 2)) << printable(local_bytes(run));
    charts.overall = render_screen(local_bytes(run), ScreenBytes::utf8);
    send_local(run, "x");
    EXPECT_EQ(wait_exit(run), 0);
    return charts;
}

}  // namespace

// Each row shows one rule: calls against a best of 0 (capped), uploads truncated (2 of 7),
// Kb uploaded against a best of 0, downloads of 0, Kb downloaded above the best and then
// beyond 16 bits when multiplied, messages equal to the best. The user of level 51 and the
// others count for the overall chart only.
TEST(Comparison, DrawsEachBarAsTheCallersShareOfTheBestOfTheLevelThenOfAll) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller = compared_user("John Caller", 50, 250, 2, 7, 0, 2000, 60);
    files.users = std::vector<UserFields>{
        compared_user("Sysop", 100, 1000, 5, 70, 30, 4000, 200),
        compared_user("John Caller", 50, 0, 2, 0, 20, 400,
                      60),  // the user file lags behind the call
        compared_user("Jane Peer", 50, 0, 7, 0, 15, 500, 3),
        compared_user("Near Peer", 51, 0, 70, 0, 0, 0, 0),
        compared_user("New User", 10, 3, 1, 0, 600, 1000, 0),
    };
    write_board(board.path, files);
    DoorRun run;
    Charts charts = run_both_charts(run, board.path);

    expect_chart(charts.same_level, {60, 17, 7, 0, 60, 60}, "same level");
    EXPECT_EQ(text_at(charts.same_level, 4, 9, 58),
              "HOW YOU COMPARE WITH OTHERS  «« Same privileges as you  »»");
    expect_chart(charts.overall, {15, 1, 6, 0, 30, 18}, "overall");
    EXPECT_EQ(text_at(charts.overall, 4, 9, 67),
              "HOW YOU COMPARE WITH OTHERS  «« All categories - Any Privileges  »»")
        << screen_dump(charts.overall);
    EXPECT_EQ(text_at(charts.overall, 4, 76, 5), "     ");

    const ScreenCell& bar_cell = cell_at(charts.overall, 8, 18);
    EXPECT_TRUE(bar_cell.bold && bar_cell.foreground == 3 && bar_cell.background == 4)
        << "yellow on blue";
    EXPECT_EQ(cell_at(charts.overall, 4, 41).background, -1)
        << "the heading in the attributes the wait left";
}

struct EmptyCase {
    std::string name;
    Bytes users_bbs;
};

void PrintTo(const EmptyCase& tested, std::ostream* out) {
    *out << tested.name;
}

class UserFileWithoutRecords : public ::testing::TestWithParam<EmptyCase> {};

// With no record every best is 0: both charts show the caller's own counters, capped at 60.
TEST_P(UserFileWithoutRecords, ShowsTheCallersOwnCountersInBothCharts) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller = compared_user("John Caller", 50, 250, 2, 7, 0, 2000, 60);
    write_board(board.path, files);
    write_file(users_bbs_path(board.path), GetParam().users_bbs);
    DoorRun run;
    Charts charts = run_both_charts(run, board.path);

    expect_chart(charts.same_level, {60, 2, 7, 0, 60, 60}, "same level");
    expect_chart(charts.overall, {60, 2, 7, 0, 60, 60}, "overall");
}

// A record cut short is no record, however large the counters its bytes hold.
Bytes partial_record() {
    BoardBytes record =
        users_bbs({compared_user("Big Uploader", 50, 60000, 60000, 60000, 60000, 60000, 60000)});
    return Bytes(record.begin(), record.begin() + 150);
}

INSTANTIATE_TEST_SUITE_P(Comparison, UserFileWithoutRecords,
                         ::testing::Values(EmptyCase{"EmptyFile", {}},
                                           EmptyCase{"OnlyAPartialRecord", partial_record()}),
                         [](const ::testing::TestParamInfo<EmptyCase>& each) {
                             return each.param.name;
                         });

TEST(Comparison, WithoutAUserFileLeavesTheLabelsAndEndsThroughTheExitPath) {
    TempDir board;
    BoardFiles files = typical_board();
    files.users.reset();
    write_board(board.path, files);
    DoorRun run;
    auto started = std::chrono::steady_clock::now();
    start_door(
        run, {.board = board.path, .args = {"T30", "S"}, .locale = "C.UTF-8", .real_pauses = true});
    ASSERT_EQ(wait_exit(run), 0);
    auto took = std::chrono::steady_clock::now() - started;

    std::string local = local_bytes(run);
    EXPECT_EQ(local.find(any_key_prompt), std::string::npos);
    Screen before_exit = render_screen(before_last(local, exit_clear_bytes), ScreenBytes::utf8);
    for (int i = 0; i < 6; ++i) {
        int row = 8 + i;
        EXPECT_EQ(text_at(before_exit, row, 4, 13), labels[static_cast<std::size_t>(i)])
            << screen_dump(before_exit);
        EXPECT_EQ(text_at(before_exit, row, 17, 62), std::string(62, ' ')) << "row " << row;
    }
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::utf8), "") << printable(local);
    EXPECT_GE(took, 4500ms) << "the closing pause of 5 seconds";
}

// Far more records than 16-bit file positions reach: the best of the caller's level lies
// near the end, the best of all in the last record.
TEST(Comparison, FindsTheBestUsersInAUserFileOfAHundredThousandRecords) {
    constexpr std::size_t record_count = 100'000;
    TempDir board;
    BoardFiles files = typical_board();
    files.caller = compared_user("John Caller", 50, 10, 15, 100, 5, 50, 3);
    files.users.reset();
    write_board(board.path, files);
    std::vector<UserFields> users(record_count, compared_user("Quiet User", 50, 1, 1, 1, 1, 1, 1));
    users[99'998] = compared_user("Best Peer", 50, 20, 30, 200, 10, 100, 6);
    users[99'999] = compared_user("Best Of All", 10, 40, 60, 400, 20, 200, 12);
    write_bytes(users_bbs_path(board.path), users_bbs(users));
    ASSERT_EQ(std::filesystem::file_size(users_bbs_path(board.path)),
              record_count * user_record_size);
    DoorRun run;
    Charts charts = run_both_charts(run, board.path);

    expect_chart(charts.same_level, {30, 30, 30, 30, 30, 30}, "same level");
    expect_chart(charts.overall, {15, 15, 15, 15, 15, 15}, "overall");
}
