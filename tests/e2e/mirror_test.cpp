// The caller sees what the operator sees: every byte of the screen goes down the line in
// code page 437; only the operator's status lines and the closing line stay local.
#include <gtest/gtest.h>

#include "host/console_cp437.h"
#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

// The local capture taken apart: the initial clear, what the caller shares, the status
// lines, what the caller shares, the exit path's clear, the closing line.
struct LocalParts {
    std::string shared;   // everything but the clear, the status lines and the closing line
    std::string closing;  // after the exit path's clear
};

// Splits the local capture around the known status lines; fails the test when they are not there
// once.
LocalParts split_local(const std::string& local, const std::string& status) {
    LocalParts parts;
    EXPECT_TRUE(local.starts_with(console_start_bytes)) << printable(local);
    std::size_t status_at = local.find(status);
    EXPECT_NE(status_at, std::string::npos)
        << "status lines " << printable(status) << "\nin " << printable(local);
    EXPECT_EQ(local.find(status, status_at + 1), std::string::npos);
    if (status_at == std::string::npos) return parts;
    std::size_t closing_at = local.rfind(exit_clear_bytes);
    EXPECT_NE(closing_at, std::string::npos);
    if (closing_at == std::string::npos || closing_at < status_at) return parts;
    closing_at += exit_clear_bytes.size();
    parts.shared =
        local.substr(console_start_bytes.size(), status_at - console_start_bytes.size()) +
        local.substr(status_at + status.size(), closing_at - status_at - status.size());
    parts.closing = local.substr(closing_at);
    return parts;
}

// Runs the comparison with the caller answering both waits; the door has ended when it returns.
void run_comparison(DoorRun& run, DoorOptions options) {
    start_door(run, std::move(options));
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, " "));
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt, 10s, 2)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "\r"));
    ASSERT_EQ(wait_exit(run), 0);
}

}  // namespace

class LineMirror : public ::testing::TestWithParam<CallerLine> {};

TEST_P(LineMirror, SendsTheCallerEveryByteShownLocallyButTheStatusAndClosingLines) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    run_comparison(run, {.board = board.path,
                         .args = {"B2400", "T30", "S"},
                         .line = GetParam(),
                         .console_onlcr = false});
    std::string local = local_bytes(run);
    std::string remote = remote_bytes(run);

    LocalParts parts = split_local(local, status_lines_bytes("John Caller", 50, 2400, 45));
    EXPECT_EQ(printable(parts.shared), printable(remote));
    EXPECT_EQ(closing_line_fault(parts.closing, ScreenBytes::cp437), "")
        << printable(parts.closing);
    EXPECT_NE(remote.find("\x1b[7;2H\xC9\xCD\xCD"), std::string::npos)
        << "the frame's corner ╔ as 0xC9";
    EXPECT_NE(remote.find("\x1b[8;18H\x10"), std::string::npos) << "a bar of ► as 0x10";
}

INSTANTIATE_TEST_SUITE_P(Door, LineMirror, ::testing::Values(CallerLine::pty, CallerLine::socket),
                         [](const ::testing::TestParamInfo<CallerLine>& each) {
                             return each.param == CallerLine::pty ? "PseudoTerminal" : "UnixSocket";
                         });

TEST(ConsoleMirror, ShowsTheCallersBytesAsUtf8UnderAUtf8Locale) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    run_comparison(run, {.board = board.path,
                         .args = {"B2400", "T30", "S"},
                         .locale = "C.UTF-8",
                         .line = CallerLine::pty,
                         .console_onlcr = false});
    std::string local = local_bytes(run);
    std::string remote = remote_bytes(run);

    LocalParts parts = split_local(local, status_lines_bytes("John Caller", 50, 2400, 45));
    EXPECT_EQ(printable(parts.shared), printable(cp437_to_utf8(remote)));
    EXPECT_EQ(closing_line_fault(parts.closing, ScreenBytes::utf8), "") << printable(parts.closing);
    EXPECT_NE(local.find("\x1b[7;2H╔══"), std::string::npos);
    EXPECT_EQ(local.find('\xC9'), std::string::npos)
        << "a raw code-page-437 byte on a UTF-8 console";
}

// On the two screens, rows 1 to 22 are the same; rows 23 and 24 are the operator's alone.
TEST(ConsoleMirror, ShowsTheCallerTheOperatorsScreenWithoutTheStatusLines) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"B2400", "T30", "S"},
                     .locale = "C.UTF-8",
                     .line = CallerLine::pty});
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    Screen operator_screen = render_screen(local_bytes(run), ScreenBytes::utf8);
    Screen caller_screen = render_screen(remote_bytes(run), ScreenBytes::cp437);
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(row_text(caller_screen, row), row_text(operator_screen, row)) << "row " << row;
    }
    EXPECT_EQ(cell_text(caller_screen, 7, 2), "╔");
    // What both show, where they show it: the banner and the panel's figures.
    EXPECT_EQ(text_at(caller_screen, 2, 2, 72), banner_text) << screen_dump(caller_screen);
    EXPECT_EQ(text_at(caller_screen, 18, 2, 78),
              "│   Msg    LAST READ:   340   POSTED:    12    # CALLS:    40    RATIO:  3.33│");
    EXPECT_EQ(text_at(caller_screen, 19, 2, 78),
              "│   Files   DOWNLOAD:    18   UPLOAD:     6    AVERAGE:  3.00    RATIO:  5.00│");
    EXPECT_EQ(text_at(caller_screen, 20, 2, 78),
              "│   Kbytes  DOWNLOAD:  2700   UPLOAD:   900    AVERAGE:  3.00    RATIO: 10.00│");
    EXPECT_TRUE(row_text(operator_screen, 23).starts_with(" [ F1 ] Back to BBS"))
        << screen_dump(operator_screen);
    EXPECT_TRUE(row_text(operator_screen, 24).starts_with(" Name: John Caller"))
        << screen_dump(operator_screen);
    EXPECT_EQ(row_text(caller_screen, 23), "");
    EXPECT_EQ(row_text(caller_screen, 24), "");
    send_local(run, "\x1bOP");
    EXPECT_EQ(wait_exit(run), 0);
}
