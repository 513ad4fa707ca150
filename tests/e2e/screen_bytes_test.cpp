// The bytes of a whole comparison call, as the caller and the operator receive them, are those the
// door sent when it still wrote the line a byte at a time and the console a text at a time:
// tests/fixtures/screens holds those captures, taken from the real program, as regression fixtures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const screens_dir = FILEWARDEN_SOURCE_DIR "/tests/fixtures/screens";

// The comparison on the typical board, both prompts answered by the caller, or by the operator
// when there is no line; ends with the door.
void run_answered_comparison(DoorRun& run, const std::filesystem::path& board, CallerLine line,
                             std::string locale = "C") {
    std::vector<std::string> args{"T30", "S"};
    if (line != CallerLine::none) args.insert(args.begin(), "B2400");
    start_door(
        run,
        {.board = board, .args = args, .locale = locale, .line = line, .console_onlcr = false});
    auto answer = [&](std::string_view key) {
        if (line == CallerLine::none) {
            send_local(run, key);
        } else {
            ASSERT_TRUE(send_remote(run, key));
        }
    };
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    answer(" ");
    ASSERT_TRUE(wait_for_local(run, any_key_prompt, 10s, 2)) << printable(local_bytes(run));
    answer("\r");
    ASSERT_EQ(wait_exit(run), 0);
}

// A capture of the door kept among the fixtures.
std::string fixture(const char* name) {
    return read_text(std::filesystem::path(screens_dir) / name);
}

}  // namespace

class CallerBytes : public ::testing::TestWithParam<CallerLine> {};

TEST_P(CallerBytes, AreTheComparisonCallsBytesAsTheDoorHasAlwaysSentThem) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    run_answered_comparison(run, board.path, GetParam());
    std::string expected = fixture("comparison_caller.bin");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(printable(remote_bytes(run)), printable(expected));
}

INSTANTIATE_TEST_SUITE_P(Door, CallerBytes, ::testing::Values(CallerLine::pty, CallerLine::socket),
                         [](const ::testing::TestParamInfo<CallerLine>& each) {
                             return each.param == CallerLine::pty ? "PseudoTerminal" : "UnixSocket";
                         });

// A run of the door and the capture of its operator's screen.
struct ConsoleCase {
    std::string name;
    CallerLine line;
    std::string locale;
    const char* capture;
};

void PrintTo(const ConsoleCase& tested, std::ostream* out) {
    *out << tested.name;
}

class ConsoleBytes : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleBytes, AreTheComparisonCallsBytesAsTheDoorHasAlwaysShownThem) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    run_answered_comparison(run, board.path, GetParam().line, GetParam().locale);
    std::string expected = fixture(GetParam().capture);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(printable(local_bytes(run)), printable(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Door, ConsoleBytes,
    ::testing::Values(
        ConsoleCase{"PseudoTerminalLine", CallerLine::pty, "C", "comparison_console.bin"},
        ConsoleCase{"UnixSocketLine", CallerLine::socket, "C", "comparison_console.bin"},
        ConsoleCase{"PseudoTerminalLineUtf8", CallerLine::pty, "C.UTF-8",
                    "comparison_console_utf8.bin"},
        // A UTF-8 locale the machine has not installed: its terminal is still UTF-8.
        ConsoleCase{"Utf8LocaleNotInstalled", CallerLine::pty, "xx_YY.UTF-8",
                    "comparison_console_utf8.bin"},
        ConsoleCase{"LocalOnly", CallerLine::none, "C", "comparison_console_local.bin"}),
    [](const ::testing::TestParamInfo<ConsoleCase>& each) { return each.param.name; });
