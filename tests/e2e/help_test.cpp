// The door asked for its usage or its version answers on standard output and ends, before it
// looks at the board, the line or the console's mode; a wrong command line is answered the same
// way on standard error.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry under the board with what it holds: a file its bytes, a link where it points.
std::map<std::string, std::string> board_entries(const fs::path& board) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(board)) {
        std::string name = entry.path().lexically_relative(board).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = read_text(entry.path());
        } else {
            entries[name] = "a directory";
        }
    }
    return entries;
}

// Ages every file of the board, so that a write shows in its time stamp.
void age_board(const fs::path& board) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(board))
        if (!entry.is_symlink() && entry.is_regular_file()) age_file(entry.path());
}

// A typical board, aged, with the line's entry, and everything it held before the door ran.
struct UntouchedBoard {
    TempDir board;
    std::map<std::string, std::string> before;

    UntouchedBoard() {
        write_board(board.path, typical_board());
        age_board(board.path);
        before = board_entries(board.path);
    }

    // The board's files and links are as they were, none written; the line's entry, made by
    // the test, is the only one added.
    void expect_untouched() const {
        std::map<std::string, std::string> after = board_entries(board.path);
        EXPECT_EQ(after.erase("COM1"), 1u);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, held] : before) {
            EXPECT_TRUE(after[name] == held) << name << " changed";
            if (held.starts_with("link to ") || held == "a directory") continue;
            EXPECT_FALSE(written_since_aged(board / name)) << name << " written";
        }
    }
};

struct AskCase {
    std::string name;
    std::vector<std::string> args;
    std::string starts_with;  // what the console shows first, line ends as CR LF
};

void PrintTo(const AskCase& tested, std::ostream* out) {
    *out << tested.name;
}

class AskedForItself : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskedForItself, AnswersOnTheConsoleAndTouchesNothingElse) {
    UntouchedBoard board;
    DoorRun run;
    start_door(run, {.board = board.board.path,
                     .args = GetParam().args,
                     .line = CallerLine::pty,
                     .real_pauses = true});
    ASSERT_EQ(wait_exit(run, 5s), 0);

    std::string local = local_bytes(run);
    EXPECT_TRUE(local.starts_with(GetParam().starts_with)) << printable(local);
    EXPECT_TRUE(local.ends_with("\r\n")) << printable(local);
    EXPECT_EQ(local.find('\x1b'), std::string::npos)
        << "a screen was drawn or the terminal set: " << printable(local);
    EXPECT_EQ(remote_bytes(run), "") << "the caller's line was used";
    board.expect_untouched();
    EXPECT_TRUE(console_is_cooked(run)) << "the console was set raw";
}

const std::string usage_start = "Usage: filewarden SWITCH...\r\n";

INSTANTIATE_TEST_SUITE_P(Help, AskedForItself,
                         ::testing::Values(AskCase{"Help", {"--help"}, usage_start},
                                           AskCase{"ShortHelp", {"-h"}, usage_start},
                                           // A call's switches beside it change nothing.
                                           AskCase{"HelpAfterACallsSwitches",
                                                   {"P1", "B2400", "T30", "S", "-h"},
                                                   usage_start},
                                           AskCase{"Version", {"--version"}, "FILEWARDEN 3.0F\r\n"},
                                           AskCase{"VersionBeforeACallsSwitches",
                                                   {"--version", "P1", "B2400", "T30", "S"},
                                                   "FILEWARDEN 3.0F\r\n"}),
                         [](const ::testing::TestParamInfo<AskCase>& each) {
                             return each.param.name;
                         });

struct WrongCase {
    std::string name;
    std::vector<std::string> args;
    std::string first_line;  // what standard error says before the usage, empty for the usage
};

void PrintTo(const WrongCase& tested, std::ostream* out) {
    *out << tested.name;
}

class WrongCommandLine : public ::testing::TestWithParam<WrongCase> {};

// A mistyped option or no switch at all is the command line's fault: the usage on standard error
// and exit code 2 at once, with no screen, no closing pause, and no file, line or terminal
// touched. Run with its real pauses, a door that ran the call would still be in its closing
// pause when the wait gives up.
TEST_P(WrongCommandLine, ShowsTheUsageOnStandardErrorAndEndsWithTwo) {
    UntouchedBoard board;
    DoorRun run;
    start_door(run, {.board = board.board.path,
                     .args = GetParam().args,
                     .line = CallerLine::pty,
                     .real_pauses = true,
                     .errors_apart = true});
    ASSERT_EQ(wait_exit(run, 4s), 2);

    std::string errors = error_bytes(run);
    std::string usage = "Usage: filewarden SWITCH...\n";
    EXPECT_TRUE(errors.starts_with(GetParam().first_line + usage)) << printable(errors);
    EXPECT_NE(errors.find("\n  -h, --help "), std::string::npos) << printable(errors);
    EXPECT_EQ(local_bytes(run), "") << "the console was written to";
    EXPECT_EQ(remote_bytes(run), "") << "the caller's line was used";
    board.expect_untouched();
    EXPECT_TRUE(console_is_cooked(run)) << "the console was set raw";
}

INSTANTIATE_TEST_SUITE_P(
    Usage, WrongCommandLine,
    ::testing::Values(
        WrongCase{"MistypedOption", {"--verison"}, "filewarden: no such option: --verison\n"},
        WrongCase{"NoArgument", {}, ""},
        WrongCase{"TwoDashesAlone", {"--"}, "filewarden: no such option: --\n"},
        WrongCase{"UnknownOptionAmongACallsSwitches",
                  {"P1", "B2400", "T30", "S", "--colour"},
                  "filewarden: no such option: --colour\n"},
        // The help asked for in a wrong command line does not make it right.
        WrongCase{"UnknownOptionBesideHelp",
                  {"--help", "--verbose"},
                  "filewarden: no such option: --verbose\n"}),
    [](const ::testing::TestParamInfo<WrongCase>& each) { return each.param.name; });

// The usage names every switch a BBS may pass, and the two that ask the door about itself.
TEST(Help, TheUsageNamesEverySwitch) {
    TempDir board;
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"--help"}, .real_pauses = true});
    ASSERT_EQ(wait_exit(run, 5s), 0);
    std::string local = local_bytes(run);
    for (std::string_view entry :
         {"\r\n  S ", "\r\n  U ", "\r\n  A ", "\r\n  D<dir> ", "\r\n  F<set><n> ",
          "\r\n  X<set><n> ", "\r\n  T<minutes> ", "\r\n  P<n> ", "\r\n  B<bps> ", "\r\n  G0 ",
          "\r\n  -h, --help ", "\r\n  --version "})
        EXPECT_NE(local.find(entry), std::string::npos) << entry << " in " << printable(local);
}

}  // namespace
