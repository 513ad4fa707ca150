// The operator's keys and the limits that end a wait: each ends the call through the exit
// path, which writes the caller's counters back into EXITINFO.BBS. During the upload check the
// keys only take the caller off.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/request_board.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::string_view second_chart_heading = "All categories - Any Privileges";

// The exit path ended the call: the pause done, both screens cleared, the closing line shown.
void expect_closing(DoorRun& run) {
    std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
}

}  // namespace

struct KeyCase {
    std::string name;
    std::string keys;                             // as the operator's terminal sends them
    std::map<std::size_t, std::uint8_t> changes;  // EXITINFO.BBS bytes after the call
};

void PrintTo(const KeyCase& tested, std::ostream* out) {
    *out << tested.name;
}

class FunctionKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FunctionKey, EndsTheComparisonAndWritesTheCountersBack) {
    TempDir board;
    write_board(board.path, typical_board());
    Bytes before = read_file(board / "EXITINFO.BBS");
    age_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"T30", "S"}});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    send_local(run, GetParam().keys);
    ASSERT_EQ(wait_exit(run), 0);

    EXPECT_EQ(local_bytes(run).find(second_chart_heading), std::string::npos) << "the job went on";
    expect_closing(run);
    EXPECT_TRUE(written_since_aged(board / "EXITINFO.BBS"));
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    OperatorKeys, FunctionKey,
    ::testing::Values(
        KeyCase{"F1BackToTheBbs", "\x1bOP", {}},
        KeyCase{"F2ThatsItForToday", "\x1bOQ", {{387, 1000 & 0xFF}, {388, 1000 >> 8}}},
        KeyCase{"F2AsAVt220Sends", "\x1b[12~", {{387, 1000 & 0xFF}, {388, 1000 >> 8}}},
        KeyCase{"F3ItsOverForYou",
                "\x1bOR",
                {{373, 0}, {374, 0}, {387, 1000 & 0xFF}, {388, 1000 >> 8}}}),
    [](const ::testing::TestParamInfo<KeyCase>& each) { return each.param.name; });

TEST(OperatorKeys, AnArrowKeyLeavesTheWaitGoingOn) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"T30", "S"}});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    send_local(run, "\x1b[A");
    EXPECT_FALSE(wait_for_local(run, prompt_cleared, 1500ms)) << printable(local_bytes(run));
    EXPECT_TRUE(still_running(run));
    send_local(run, "x");
    EXPECT_TRUE(wait_for_local(run, second_chart_heading)) << printable(local_bytes(run));
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}

// F1 does nothing during the upload check, F2 takes the caller off: both typed during the pause
// of a refusal act before the next upload, whose notice and pause are then the operator's alone.
TEST(OperatorKeys, F1ThenF2DuringARefusalsPauseTakeTheCallerOffBeforeTheNextUpload) {
    TempDir board;
    std::vector<UploadInUp> uploads;
    for (const char* name : {"FIRST.EXE", "SECOND.EXE"})
        uploads.push_back({name, std::string(3000, 'x'),
                           std::string(name) + "  a program with a description long enough\r\n"});
    const std::filesystem::path up = write_uploads_board(board.path, uploads);
    write_text(board / "UNWANTED.FIL", ".EXE\r\n");

    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"U", "P1", "B2400"},
                     .line = CallerLine::pty,
                     .real_pauses = true});
    ASSERT_TRUE(wait_for_remote(run, " File FIRST.EXE > UNWANTED FILE ON THIS BOARD "))
        << printable(remote_bytes(run));
    send_local(run, "\x1bOP\x1bOQ");
    ASSERT_EQ(wait_exit(run, 40s), 0) << printable(local_bytes(run));

    const std::string second_notice = " File SECOND.EXE > UNWANTED FILE ON THIS BOARD ";
    EXPECT_NE(local_bytes(run).find(second_notice), std::string::npos)
        << "F1 ended the check: " << printable(local_bytes(run));
    EXPECT_EQ(remote_bytes(run).find("SECOND.EXE"), std::string::npos)
        << "the caller still saw the next upload: " << printable(remote_bytes(run));
    EXPECT_FALSE(std::filesystem::exists(up / "SECOND.EXE"));
    EXPECT_EQ(word_at(read_file(board / "EXITINFO.BBS"), 387), 1000) << "minutes used";
    expect_closing(run);
}

TEST(WaitLimits, TheIdleTimeoutEndsTheCallThroughTheExitPath) {
    TempDir board;
    BoardFiles files = typical_board();
    files.config.idle_timeout = 2;
    write_board(board.path, files);
    Bytes before = read_file(board / "EXITINFO.BBS");
    age_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"T30", "S"}});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    ASSERT_EQ(wait_exit(run, 20s), 0) << "the door did not end by itself";

    EXPECT_EQ(local_bytes(run).find(second_chart_heading), std::string::npos);
    expect_closing(run);
    EXPECT_TRUE(written_since_aged(board / "EXITINFO.BBS"));
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), {});
}

class CarrierLoss : public ::testing::TestWithParam<CallerLine> {};

TEST_P(CarrierLoss, EndsTheCallThroughTheExitPathWhenTheCallerHangsUp) {
    TempDir board;
    write_board(board.path, typical_board());
    Bytes before = read_file(board / "EXITINFO.BBS");
    age_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"B2400", "T30", "S"}, .line = GetParam()});
    // Hung up in the middle of a text, the line would only switch the caller's copy off.
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt_sent)) << printable(remote_bytes(run));
    hang_up(run);
    ASSERT_EQ(wait_exit(run, 20s), 0) << "the door did not notice the caller was gone";

    EXPECT_EQ(local_bytes(run).find(second_chart_heading), std::string::npos);
    expect_closing(run);
    EXPECT_TRUE(written_since_aged(board / "EXITINFO.BBS"));
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), {});
}

INSTANTIATE_TEST_SUITE_P(WaitLimits, CarrierLoss,
                         ::testing::Values(CallerLine::pty, CallerLine::socket),
                         [](const ::testing::TestParamInfo<CallerLine>& each) {
                             return each.param == CallerLine::pty ? "PseudoTerminal" : "UnixSocket";
                         });

// The operator's terminal sends 127 for Backspace: on the request line it erases the typo as the
// PC's Backspace did, where the same byte from the caller would be a character of the line.
TEST(OperatorKeys, BackspaceErasesATypoOnTheRequestLine) {
    TempDir board;
    write_board(board.path, typical_board());
    write_bytes(board / "FILES.RA", files_ra({}));  // no area: the name is searched, not found
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"DC:\\DL\\", "FA1", "T30", "B2400"},
                     .line = CallerLine::pty});
    ASSERT_TRUE(wait_for_remote(run, "Transfert Protocol:")) << printable(remote_bytes(run));
    send_local(run, "2");
    ASSERT_TRUE(wait_for_remote(run, "Titles >: ")) << printable(remote_bytes(run));
    send_local(run,
               "ONX\x7f"
               "E.ZIP\r");
    ASSERT_TRUE(wait_for_remote(run, "Fichier: ONE.ZIP ")) << printable(remote_bytes(run));
    std::string remote = remote_bytes(run);
    EXPECT_NE(remote.find("Titles >: ONX\x1b[D \x1b[DE.ZIP"), std::string::npos)
        << printable(remote);
    EXPECT_EQ(wait_exit(run), 0);
}
