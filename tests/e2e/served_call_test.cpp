// The door under the servers a BBS on Linux runs, with the callers' own programs: Debian's
// telnet server and telnet client, Debian's SSH server and ssh client, and the caller's socket
// handed over as DOOR32.SYS names it, the telnet client at its far end. Through each: the whole
// comparison, file request and upload check, the caller's hang-up and SIGHUP ending the call
// through the exit path, the caller's byte 255, and the operator on the door's socket.
#include "tests/support/served_call.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/support/door_board.h"
#include "tests/support/door_entry.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/operator_end.h"
#include "tests/support/operator_watch.h"
#include "tests/support/request_board.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view second_chart = "All categories - Any Privileges";

class ServedCaller : public ::testing::TestWithParam<ServedWay> {
   protected:
    ServedCall call;

    void SetUp() override {
        if (std::string missing = served_way_unavailable(GetParam()); !missing.empty())
            GTEST_SKIP() << missing;
    }

    // Starts the call for the board written into call.board.
    void start(const ServedCallOptions& options = {}) {
        ASSERT_EQ(start_served_call(call, GetParam(), options), "");
    }

    std::string caller_bytes() { return local_bytes(call.caller); }
    Screen caller_screen() { return render_screen(caller_bytes(), caller_screen_bytes(call)); }

    // Waits for text on the caller's screen as the caller's terminal takes it: code page 437
    // bytes, or their UTF-8 under SSH (ASCII texts are the same either way).
    bool caller_sees(std::string_view text, int times = 1) {
        return wait_for_local(call.caller, text, 10s, times);
    }
};

// The typical board's caller John Caller of level 50, against the best of his level.
BoardFiles compared_board() {
    BoardFiles files = typical_board();
    files.caller = compared_user("John Caller", 50, 40, 2, 7, 0, 2000, 60);
    files.users = std::vector<UserFields>{
        compared_user("Sysop", 100, 1000, 5, 70, 30, 4000, 200),
        compared_user("John Caller", 50, 40, 2, 7, 0, 2000, 60),
        compared_user("Jane Peer", 50, 80, 7, 14, 15, 500, 60),
    };
    return files;
}

// The comparison's two waits passed with a key each, to the door's end.
void pass_both_charts(ServedCall& call) {
    ASSERT_TRUE(wait_for_local(call.caller, any_key_prompt)) << printable(local_bytes(call.caller));
    send_local(call.caller, "x");
    ASSERT_TRUE(wait_for_local(call.caller, any_key_prompt, 10s, 2))
        << printable(local_bytes(call.caller));
    send_local(call.caller, "x");
    ASSERT_TRUE(wait_door_end(call)) << printable(local_bytes(call.caller));
}

}  // namespace

// The caller sees both charts with their frames, as the caller's terminal shows code page 437,
// passes each wait with one key, and the call ends through the exit path: the caller's screen
// cleared, the counters written back, the client's connection closed.
TEST_P(ServedCaller, RunsTheWholeComparison) {
    write_board(call.board, compared_board());
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_NO_FATAL_FAILURE(start());

    ASSERT_TRUE(caller_sees(any_key_prompt)) << printable(caller_bytes());
    Screen first = caller_screen();
    EXPECT_EQ(row_text(first, 2) + " ", " " + std::string(banner_text)) << screen_dump(first);
    EXPECT_EQ(text_at(first, 4, 9, 27), "HOW YOU COMPARE WITH OTHERS") << screen_dump(first);
    EXPECT_EQ(text_at(first, 7, 2, 3), "╔══");
    EXPECT_EQ(cell_text(first, 14, 79), "╝");
    EXPECT_EQ(text_at(first, 16, 8, 4), "█▓▒░");
    // 40 calls against the 80 of the best user of level 50: character 16 shows as ►.
    EXPECT_EQ(text_at(first, 8, 18, 60), repeated("►", 30) + repeated("░", 30))
        << screen_dump(first);
    // The operator's status lines stay off the caller's screen.
    EXPECT_EQ(row_text(first, 24).find("Name:"), std::string::npos) << screen_dump(first);

    send_local(call.caller, "x");
    ASSERT_TRUE(caller_sees(second_chart)) << printable(caller_bytes());
    ASSERT_TRUE(caller_sees(any_key_prompt, 2)) << printable(caller_bytes());
    EXPECT_EQ(text_at(caller_screen(), 8, 18, 60), repeated("►", 2) + repeated("░", 58))
        << screen_dump(caller_screen());
    // Nothing but the caller's key ends a wait: a client's telnet answers are no keys.
    EXPECT_FALSE(wait_for_local(call.caller, prompt_cleared, 1s, 2))
        << "the door went on without the caller's key";
    send_local(call.caller, "x");

    ASSERT_TRUE(wait_door_end(call)) << printable(caller_bytes());
    EXPECT_TRUE(caller_sees(exit_clear_bytes)) << printable(caller_bytes());
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS"));
    EXPECT_TRUE(caller_sees(back_at_bbs)) << "the call never went back to the BBS";
    EXPECT_EQ(door_exit_status(call), 0);
}

// The caller picks the batch transfer and types two names, erasing a mistyped key; both files
// are copied into the download directory on the way out and the batch flag is raised, the
// single-file one withdrawn, nothing else of EXITINFO.BBS changed.
TEST_P(ServedCaller, RunsTheWholeFileRequest) {
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = {0x80, 0xFF, 0x00, 0x00};
    write_board(call.board, files);
    write_areas(call.board, {{"A0", 10, {{"ONE.ZIP", 3000}}}, {"A1", 10, {{"TWO.ZIP", 500}}}});
    Bytes before = read_file(call.board / "EXITINFO.BBS");
    ASSERT_NO_FATAL_FAILURE(start({.job = {"DC:\\DL\\", "FA1", "XB2"}}));

    ASSERT_TRUE(caller_sees(protocol_prompt)) << printable(caller_bytes());
    send_local(call.caller, "2");
    ASSERT_TRUE(caller_sees(line_prompt)) << printable(caller_bytes());
    // A mistyped key erased with the terminal's Backspace: 127 from a UTF-8 terminal, which
    // the door takes for the PC's 8; Ctrl-H, the PC's own, from the others.
    std::string erase = GetParam() == ServedWay::ssh_server ? "\x7f" : "\x08";
    send_local(call.caller, "ONE.ZIPX" + erase + " TWO.ZIP");
    // Each key comes back as the caller typed it, before Enter sends the line.
    ASSERT_TRUE(caller_sees("TWO.ZIP")) << printable(caller_bytes());
    EXPECT_EQ(row_text(caller_screen(), 3), " Titles >: ONE.ZIP TWO.ZIP")
        << screen_dump(caller_screen());
    send_local(call.caller, "\r");
    ASSERT_TRUE(caller_sees(done_notice)) << printable(caller_bytes());
    ASSERT_TRUE(wait_door_end(call, 30s)) << printable(caller_bytes());

    std::string shown = caller_bytes();
    EXPECT_NE(shown.find("  1 > ONE.ZIP          3000 bytes"), std::string::npos)
        << printable(shown);
    EXPECT_NE(shown.find(" 2 > TWO.ZIP           500 bytes"), std::string::npos);
    EXPECT_EQ(names_in(download_path(call.board)),
              (std::vector<std::string>{"ONE.ZIP", "TWO.ZIP"}));
    EXPECT_EQ(read_text(download_path(call.board) / "TWO.ZIP"),
              file_contents("A1", "TWO.ZIP", 500));
    EXPECT_FALSE(fs::exists(call.board / "dwdolbin.bat"));
    expect_only_changes(before, read_file(call.board / "EXITINFO.BBS"),
                        {{flag_set_a_at, 0x81}, {flag_set_b_at, 0xFD}});
    EXPECT_EQ(door_exit_status(call), 0);
}

// The caller's client dies in the middle of the first chart: its connection closes, the server
// hangs up the door's terminal (or the door's socket sees the close), and the door ends through
// the exit path, the counters written back as they were read.
TEST_P(ServedCaller, EndsThroughTheExitPathWhenTheCallerHangsUp) {
    write_board(call.board, compared_board());
    Bytes before = read_file(call.board / "EXITINFO.BBS");
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(caller_sees(any_key_prompt)) << printable(caller_bytes());

    ASSERT_EQ(kill(call.caller.pid, SIGKILL), 0);
    ASSERT_TRUE(wait_door_end(call)) << "the door did not notice the caller was gone";
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS"));
    EXPECT_EQ(read_file(call.board / "EXITINFO.BBS"), before);
    // The hang-up ends a BBS run by a server as well; the launcher, as a BBS, outlives it.
    if (GetParam() == ServedWay::door32_socket) {
        EXPECT_EQ(door_exit_status(call), 0);
    }
}

// SIGHUP to the door, as a BBS sends it to end the call, ends the call through the exit path,
// and the caller is back at the BBS.
TEST_P(ServedCaller, EndsThroughTheExitPathOnSighup) {
    write_board(call.board, compared_board());
    Bytes before = read_file(call.board / "EXITINFO.BBS");
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(caller_sees(any_key_prompt)) << printable(caller_bytes());

    ASSERT_EQ(kill(call.door, SIGHUP), 0);
    ASSERT_TRUE(wait_door_end(call));
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS"));
    EXPECT_EQ(read_file(call.board / "EXITINFO.BBS"), before);
    EXPECT_TRUE(caller_sees(back_at_bbs)) << "the call never went back to the BBS";
    EXPECT_EQ(door_exit_status(call), 0);
}

// The operator connects with filewarden-watch while the caller looks at the first chart: the
// operator's terminal shows that screen whole, with the status lines under it, and the
// operator's F1 sends the caller back to the BBS through the exit path.
TEST_P(ServedCaller, LetsTheOperatorWatchMidCallAndEndItWithF1) {
    write_board(call.board, compared_board());
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_NO_FATAL_FAILURE(start({.job = {}, .with_operator = true}));
    ASSERT_TRUE(caller_sees(any_key_prompt)) << printable(caller_bytes());

    DoorRun watch;
    start_watch(watch, call.home, call.board / operator_socket_name);
    ASSERT_TRUE(wait_for_local(watch, "Press ANY KEY")) << printable(local_bytes(watch));
    ASSERT_TRUE(wait_for_local(watch, "Time: ")) << printable(local_bytes(watch));
    Screen seen = render_screen(local_bytes(watch), ScreenBytes::utf8);
    Screen caller = caller_screen();
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(row_text(seen, row), row_text(caller, row))
            << "row " << row << "\n"
            << screen_dump(seen) << screen_dump(caller);
    }
    EXPECT_EQ(row_text(seen, 23),
              " [ F1 ] Back to BBS     [ F2 ] That's it for today    [ F3 ] It's over for you..");
    // The name line of the caller at 38400 bps is 81 characters: its last one goes on at row 25.
    std::string name_line = status_name_line("John Caller", 50, 38400, 0);
    EXPECT_EQ(text_at(seen, 24, 1, 80).substr(0, name_line.find("- Time: ")),
              name_line.substr(0, name_line.find("- Time: ")))
        << screen_dump(seen);

    send_local(watch, "\x1bOP");
    ASSERT_TRUE(wait_door_end(call)) << printable(local_bytes(watch));
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS"));
    EXPECT_FALSE(fs::exists(call.board / operator_socket_name)) << "the socket is left behind";
    EXPECT_EQ(door_exit_status(call), 0);
}

// An operator who connects and never reads holds nothing of the caller's call: the caller goes
// through both charts and the call ends as it would without the operator.
TEST_P(ServedCaller, GoesOnWhileTheOperatorsSocketIsNotRead) {
    write_board(call.board, compared_board());
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_NO_FATAL_FAILURE(start({.job = {}, .with_operator = true}));
    ASSERT_TRUE(caller_sees(any_key_prompt)) << printable(caller_bytes());
    OperatorEnd stalled(call.board / operator_socket_name);  // connected, and never read

    ASSERT_NO_FATAL_FAILURE(pass_both_charts(call));
    EXPECT_TRUE(caller_sees(exit_clear_bytes)) << printable(caller_bytes());
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS"));
    EXPECT_EQ(door_exit_status(call), 0);
}

// The caller's key 255 is one key however the line carries it (IAC IAC from the telnet
// client, undoubled by the telnet server or by the door itself; the byte as it is under SSH):
// it passes the first wait only, and the door waits at the second chart for the next key.
TEST_P(ServedCaller, TakesTheCallersByte255AsOneKey) {
    write_board(call.board, compared_board());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(caller_sees(any_key_prompt)) << printable(caller_bytes());

    send_local(call.caller, "\xFF");
    ASSERT_TRUE(caller_sees(second_chart)) << printable(caller_bytes());
    ASSERT_TRUE(caller_sees(any_key_prompt, 2)) << printable(caller_bytes());
    // A second key from the one byte would end the second wait too, and clear its prompt.
    EXPECT_FALSE(wait_for_local(call.caller, prompt_cleared, 1s, 2))
        << "the byte 255 came through as two keys";
    send_local(call.caller, "x");
    ASSERT_TRUE(wait_door_end(call)) << printable(caller_bytes());
    EXPECT_TRUE(caller_sees(exit_clear_bytes)) << printable(caller_bytes());
}

// The upload check takes no key from the caller, so whatever the caller's side sent (a telnet
// client's answers to the door's requests) is still unread when the door ends: the caller
// still gets every screen to the end of the exit path before the line closes.
TEST_P(ServedCaller, SendsTheWholeUploadCheckBeforeTheLineCloses) {
    write_uploads_board(call.board, {{"NEWX.ZIP", std::string(3000, 'x'),
                                      "NEWX.ZIP  a description that is long enough\r\n"}});
    ASSERT_NO_FATAL_FAILURE(start({.job = {"U"}, .with_operator = false}));
    ASSERT_TRUE(wait_door_end(call, 30s)) << printable(caller_bytes());
    ASSERT_TRUE(caller_sees(back_at_bbs)) << printable(caller_bytes());

    std::string shown = caller_bytes();
    EXPECT_NE(shown.find(" 1 >     NEWX.ZIP"), std::string::npos) << printable(shown);
    EXPECT_NE(shown.find(exit_clear_bytes), std::string::npos)
        << "the end of the call was lost: " << printable(shown);
    EXPECT_NE(read_text(call.board / "newupl.log").find("NEWX.ZIP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServedCaller,
                         ::testing::Values(ServedWay::telnet_server, ServedWay::ssh_server,
                                           ServedWay::door32_socket),
                         ::testing::PrintToStringParamName());
