// The operator's screen on a socket (--operator PATH): filewarden-watch attaches at any moment
// and sees the screen as it stands, its keys are the local keyboard, it leaves without ending
// the call; an operator who reads nothing never holds the caller; the socket goes at every end;
// the archivers' lines are the operator's alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/caller_socket.h"
#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/operator_end.h"
#include "tests/support/operator_watch.h"
#include "tests/support/path_for.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view second_chart_heading = "All categories - Any Privileges";
constexpr std::string_view legend =
    " [ F1 ] Back to BBS     [ F2 ] That's it for today    [ F3 ] It's over for you..";
constexpr std::string_view watch_left = "filewarden-watch: you left; the call goes on";
constexpr std::string_view watch_door_ended = "filewarden-watch: the door has ended";

// The typical board's comparison for a caller at 38400 bps on a pty line, its local screen on
// the operator's socket in a folder of its own.
struct OperatorCall {
    TempDir board;
    TempDir sockets;
    fs::path socket = sockets / "operator";
    DoorRun door;

    void start(std::vector<std::string> switches = {"P1", "B38400", "T30", "S"}) {
        write_board(board.path, typical_board());
        switches.push_back("--operator");
        switches.push_back(socket.string());
        start_door(door, {.board = board.path, .args = switches, .line = CallerLine::pty});
    }
};

// filewarden-watch on a UTF-8 terminal of its own, attached to the door's socket.
void start_watch(DoorRun& watch, const OperatorCall& call) {
    start_watch(watch, call.sockets.path, call.socket);
}

// The watch's terminal before the watch's own last words: the door's screen as it was shown.
std::string door_part(DoorRun& watch) {
    return before_last(local_bytes(watch), "\x1b[?1049l\x1b[0m\x1b[?25h");
}

// The operator's screen is the caller's screen where the caller has one, with the operator's
// legend and status line below it.
void expect_screen_whole(const Screen& seen, const Screen& callers) {
    EXPECT_EQ(seen.rows_scrolled, 0) << screen_dump(seen);
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(row_text(seen, row), row_text(callers, row))
            << "row " << row << "\n"
            << screen_dump(seen) << screen_dump(callers);
    }
    EXPECT_EQ(text_at(seen, 2, 3, 14), " ■ FILEWARDEN ") << screen_dump(seen);
    EXPECT_EQ(cell_text(seen, 7, 2), "╔");
    EXPECT_EQ(cell_text(seen, 14, 79), "╝");
    EXPECT_EQ(cell_text(seen, 15, 2), "┌");
    EXPECT_EQ(cell_text(seen, 21, 79), "┘");
    EXPECT_EQ(text_at(seen, 23, 1, 80), legend) << screen_dump(seen);
    EXPECT_EQ(text_at(seen, 24, 1, 80),
              status_name_line("John Caller", 50, 38400, 45).substr(0, 80))
        << screen_dump(seen);
}

}  // namespace

// The operator attaches mid-call and sees the screen whole, frames in their cells; F1 typed in
// the watch ends the call through the exit path, and the watch ends with the door. Nothing of
// it reaches the terminal the door runs in, which keeps its own mode.
TEST(OperatorScreen, AnOperatorAttachingMidCallSeesTheScreenAndEndsTheCallWithF1) {
    OperatorCall call;
    call.start();
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_TRUE(wait_for_remote(call.door, any_key_prompt_sent))
        << printable(remote_bytes(call.door));
    DoorRun watch;
    start_watch(watch, call);
    // The prompt's last bytes are the last of the screen so far.
    ASSERT_TRUE(wait_for_local(watch, any_key_prompt_sent)) << printable(local_bytes(watch));
    expect_screen_whole(render_screen(local_bytes(watch), ScreenBytes::utf8),
                        render_screen(remote_bytes(call.door), ScreenBytes::cp437));
    EXPECT_TRUE(console_is_cooked(call.door))
        << "the door took the terminal it runs in as keyboard";

    send_local(watch, "\x1bOP");
    ASSERT_EQ(wait_exit(call.door), 0);
    ASSERT_EQ(wait_exit(watch, 5s), 0) << "the watch did not end with the door";
    EXPECT_NE(local_bytes(watch).find(watch_door_ended), std::string::npos);
    EXPECT_EQ(exit_path_fault(door_part(watch), ScreenBytes::utf8), "")
        << printable(local_bytes(watch));
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS")) << "no exit path";
    EXPECT_EQ(local_bytes(call.door), "") << "the local screen went to the door's own terminal";
    EXPECT_TRUE(console_is_cooked(watch)) << "the watch's terminal has its own mode back";
    EXPECT_FALSE(fs::exists(fs::symlink_status(call.socket))) << "the socket was left behind";
}

// Ctrl-] leaves the watch alone; the call goes on, and the next operator sees the screen as it
// stands then, the caller's second chart.
TEST(OperatorScreen, CtrlRightBracketLeavesTheWatchAndTheCallGoesOn) {
    OperatorCall call;
    call.start();
    ASSERT_TRUE(wait_for_remote(call.door, any_key_prompt_sent));
    {
        DoorRun first;
        start_watch(first, call);
        ASSERT_TRUE(wait_for_local(first, any_key_prompt)) << printable(local_bytes(first));
        send_local(first, "\x1d");
        ASSERT_EQ(wait_exit(first, 5s), 0);
        EXPECT_NE(local_bytes(first).find(watch_left), std::string::npos)
            << printable(local_bytes(first));
        EXPECT_TRUE(console_is_cooked(first));
    }
    EXPECT_TRUE(still_running(call.door)) << "leaving the watch ended the call";
    ASSERT_TRUE(send_remote(call.door, "x"));
    ASSERT_TRUE(wait_for_remote(call.door, any_key_prompt_sent, 10s, 2));

    DoorRun second;
    start_watch(second, call);
    // The screen so far holds the first prompt too, cleared before the second chart.
    ASSERT_TRUE(wait_for_local(second, any_key_prompt_sent, 10s, 2))
        << printable(local_bytes(second));
    Screen seen = render_screen(local_bytes(second), ScreenBytes::utf8);
    EXPECT_EQ(text_at(seen, 4, 41, 31), second_chart_heading) << screen_dump(seen);
    expect_screen_whole(seen, render_screen(remote_bytes(call.door), ScreenBytes::cp437));
    send_local(second, "\x1bOP");
    ASSERT_EQ(wait_exit(call.door), 0);
    EXPECT_EQ(wait_exit(second, 5s), 0);
}

// A BBS on Linux hands the door the caller on standard input and output: without an operator's
// socket the operator's screen is shown nowhere, neither there nor on standard error.
TEST(OperatorScreen, OnACallerOnStandardInputAndOutputIsShownNowhereWithoutASocket) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun door;
    start_door(door, {.board = board.path,
                      .args = {"--line", "stdio", "B38400", "T30", "S"},
                      .line = CallerLine::stdio_pty,
                      .errors_apart = true});
    ASSERT_TRUE(wait_for_remote(door, any_key_prompt_sent)) << printable(remote_bytes(door));
    ASSERT_TRUE(send_remote(door, "x"));
    ASSERT_TRUE(wait_for_remote(door, any_key_prompt_sent, 10s, 2));
    ASSERT_TRUE(send_remote(door, "x"));
    ASSERT_EQ(wait_exit(door), 0);
    const std::string remote = remote_bytes(door);
    EXPECT_EQ(remote.find("Back to BBS"), std::string::npos) << printable(remote);
    EXPECT_EQ(remote.find(" Name: John Caller"), std::string::npos) << printable(remote);
    EXPECT_EQ(remote.find(console_start_bytes), std::string::npos) << "the console's bytes";
    EXPECT_EQ(remote.find("FILEWARDEN vers. 3.0F"), std::string::npos) << "the closing line";
    EXPECT_EQ(error_bytes(door), "");
    EXPECT_EQ(local_bytes(door), "");
}

// With the socket, the operator of such a call sees the whole screen and ends the call with F1;
// the caller still gets only the caller's screen, and standard error nothing.
TEST(OperatorScreen, OnACallerOnStandardInputAndOutputIsTheSocketsAlone) {
    OperatorCall call;
    write_board(call.board.path, typical_board());
    start_door(call.door, {.board = call.board.path,
                           .args = {"--line", "stdio", "B38400", "T30", "S", "--operator",
                                    call.socket.string()},
                           .line = CallerLine::stdio_pty,
                           .errors_apart = true});
    ASSERT_TRUE(wait_for_remote(call.door, any_key_prompt_sent))
        << printable(remote_bytes(call.door));
    DoorRun watch;
    start_watch(watch, call);
    ASSERT_TRUE(wait_for_local(watch, any_key_prompt_sent)) << printable(local_bytes(watch));
    expect_screen_whole(render_screen(local_bytes(watch), ScreenBytes::utf8),
                        render_screen(remote_bytes(call.door), ScreenBytes::cp437));
    send_local(watch, "\x1bOP");
    ASSERT_EQ(wait_exit(call.door), 0);
    EXPECT_EQ(wait_exit(watch, 5s), 0);
    EXPECT_EQ(exit_path_fault(door_part(watch), ScreenBytes::utf8), "")
        << printable(local_bytes(watch));
    EXPECT_EQ(remote_bytes(call.door).find("Back to BBS"), std::string::npos);
    EXPECT_EQ(error_bytes(call.door), "");
    EXPECT_EQ(local_bytes(call.door), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(call.socket)));
}

struct SocketEnd {
    const char* name;
    int signal;  // 0: the operator's F1
};

void PrintTo(const SocketEnd& tested, std::ostream* out) {
    *out << tested.name;
}

class OperatorSocketEnd : public ::testing::TestWithParam<SocketEnd> {};

// Every end through the exit path removes the socket.
TEST_P(OperatorSocketEnd, RemovesTheSocketAfterTheExitPath) {
    OperatorCall call;
    call.start();
    age_file(call.board / "EXITINFO.BBS");
    ASSERT_TRUE(wait_for_remote(call.door, any_key_prompt_sent));
    OperatorEnd watcher(call.socket);
    ASSERT_TRUE(watcher.read_until(any_key_prompt)) << printable(watcher.received);
    if (GetParam().signal == 0) {
        watcher.send("\x1bOP");
    } else {
        ASSERT_EQ(kill(call.door.pid, GetParam().signal), 0);
    }
    ASSERT_EQ(wait_exit(call.door), 0);
    EXPECT_TRUE(watcher.read_to_end()) << "the operator's connection is still open";
    EXPECT_EQ(exit_path_fault(watcher.received, ScreenBytes::cp437), "")
        << printable(watcher.received);
    EXPECT_TRUE(written_since_aged(call.board / "EXITINFO.BBS"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(call.socket)));
}

INSTANTIATE_TEST_SUITE_P(Ends, OperatorSocketEnd,
                         ::testing::Values(SocketEnd{"F1", 0}, SocketEnd{"Sigterm", SIGTERM},
                                           SocketEnd{"Sighup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SocketEnd>& each) {
                             return std::string(each.param.name);
                         });

// A door killed outright leaves its socket; the next door on that path takes its place.
TEST(OperatorScreen, TheSocketOfAKilledDoorIsReplacedByTheNext) {
    OperatorCall killed;
    killed.start();
    ASSERT_TRUE(wait_for_remote(killed.door, any_key_prompt_sent));
    ASSERT_EQ(kill(killed.door.pid, SIGKILL), 0);
    wait_exit(killed.door);
    ASSERT_TRUE(fs::is_socket(killed.socket));

    TempDir board;
    write_board(board.path, typical_board());
    DoorRun next;
    start_door(next,
               {.board = board.path, .args = {"T30", "S", "--operator", killed.socket.string()}});
    OperatorEnd watcher(killed.socket);
    ASSERT_TRUE(watcher.read_until(any_key_prompt)) << printable(watcher.received);
    watcher.send("\x1bOP");
    EXPECT_EQ(wait_exit(next), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(killed.socket)));
}

namespace {

// A pkunzip first on PATH that waits until the test says go (the file go in its folder), may
// say a great deal first, and then tests the archive with the shipped wrapper.
struct WaitingArchiver {
    TempDir bin;
    fs::path go = bin / "go";
    PathFor wrappers{archiver_wrappers()};
    PathFor first{bin.path};

    explicit WaitingArchiver(std::size_t chatter_bytes) {
        std::ofstream script(bin / "pkunzip");
        script << "#!/bin/sh\n"
               << "n=0\n"
               << "while [ ! -e '" << go.string() << "' ] && [ $n -lt 400 ]; do\n"
               << "    sleep 0.05; n=$((n + 1))\n"
               << "done\n";
        if (chatter_bytes > 0)
            script << "head -c " << chatter_bytes << " /dev/zero | tr '\\000' '.'\n";
        script << "exec '" << (archiver_wrappers() / "pkunzip").string() << "' \"$@\"\n";
        script.close();
        fs::permissions(bin / "pkunzip", fs::perms::owner_all);
    }
    void say_go() const { write_file(go, ""); }
};

// True once bytes wait on the operator's socket, which the operator does not read.
bool bytes_wait(const OperatorEnd& watcher) {
    for (int look = 0; look < 500; ++look) {
        int waiting = 0;
        if (ioctl(watcher.fd, FIONREAD, &waiting) == 0 && waiting > 0) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

// The archivers' lines are shown on the operator's screen and reach neither the caller nor the
// terminal the door runs in.
TEST(OperatorScreen, TheArchiversLinesShowOnTheOperatorsScreenOnly) {
    WaitingArchiver archiver(0);
    TempDir board;
    ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
    TempDir sockets;
    DoorRun door;
    start_door(door, {.board = board.path,
                      .args = {"U", "P1", "B2400", "--operator", (sockets / "operator").string()},
                      .line = CallerLine::pty});
    OperatorEnd watcher(sockets / "operator");
    ASSERT_TRUE(watcher.read_until(operator_fresh_screen)) << printable(watcher.received);
    archiver.say_go();
    ASSERT_EQ(wait_exit(door), 0);
    ASSERT_TRUE(watcher.read_to_end());

    const std::string unzip_says = "No errors detected in compressed data of ./C:/";
    EXPECT_NE(watcher.received.find(unzip_says), std::string::npos) << printable(watcher.received);
    EXPECT_NE(watcher.received.find("BROKEN.ZIP"), std::string::npos);
    EXPECT_EQ(remote_bytes(door).find("No errors"), std::string::npos)
        << printable(remote_bytes(door));
    EXPECT_EQ(local_bytes(door), "");
    EXPECT_EQ(exit_path_fault(watcher.received, ScreenBytes::cp437), "")
        << printable(watcher.received);
}

// An operator who stops reading while an archiver says far more than the socket holds loses
// those bytes; the caller's call goes on to its end, and the caller gets every byte a call
// without an operator gets.
TEST(OperatorScreen, AnOperatorWhoReadsNothingNeverHoldsTheCaller) {
    constexpr std::size_t chatter_bytes = 4'000'000;
    std::string callers_bytes[2];
    std::string operators_bytes;
    for (int with_operator = 0; with_operator < 2; ++with_operator) {
        WaitingArchiver archiver(chatter_bytes);
        TempDir board;
        ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
        TempDir sockets;
        std::vector<std::string> args{"U", "P1", "B2400"};
        if (with_operator) {
            args.push_back("--operator");
            args.push_back((sockets / "operator").string());
        } else {
            archiver.say_go();
        }
        DoorRun door;
        start_door(door, {.board = board.path, .args = args, .line = CallerLine::pty});
        std::optional<OperatorEnd> watcher;
        if (with_operator) {
            watcher.emplace(sockets / "operator");
            ASSERT_TRUE(bytes_wait(*watcher)) << "the door never took the operator";
            archiver.say_go();
        }
        ASSERT_EQ(wait_exit(door, 60s), 0) << printable(remote_bytes(door));
        callers_bytes[with_operator] = remote_bytes(door);
        if (watcher) {
            watcher->read_to_end();
            operators_bytes = watcher->received;
        }
    }
    EXPECT_FALSE(callers_bytes[0].empty());
    EXPECT_EQ(printable(callers_bytes[1]), printable(callers_bytes[0]));
    EXPECT_LT(operators_bytes.size(), chatter_bytes) << "the operator's socket took everything";
}

struct WatchMisuse {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string_view says;
};

void PrintTo(const WatchMisuse& tested, std::ostream* out) {
    *out << tested.name;
}

class WatchArguments : public ::testing::TestWithParam<WatchMisuse> {};

// Wrong arguments are a usage error, a path where no door listens says so; neither touches the
// terminal's mode.
TEST_P(WatchArguments, AreRefusedWithoutTouchingTheTerminal) {
    TempDir dir;
    write_file(dir / "file", "no socket");
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "FILE" ? (dir / "file").string() : arg);
    DoorRun watch;
    start_door(watch, {.board = dir.path, .args = args, .program = watch_program});
    ASSERT_EQ(wait_exit(watch, 5s), GetParam().exit_code) << printable(local_bytes(watch));
    EXPECT_NE(local_bytes(watch).find(GetParam().says), std::string::npos)
        << printable(local_bytes(watch));
    EXPECT_TRUE(console_is_cooked(watch));
}

INSTANTIATE_TEST_SUITE_P(
    Watch, WatchArguments,
    ::testing::Values(WatchMisuse{"NoPath", {}, 2, "Usage: filewarden-watch PATH"},
                      WatchMisuse{"TwoPaths", {"a", "b"}, 2, "Usage: filewarden-watch PATH"},
                      WatchMisuse{"AnOption", {"--line"}, 2, "Usage: filewarden-watch PATH"},
                      WatchMisuse{"NoDoorThere", {"FILE"}, 1, "filewarden-watch: "}),
    [](const ::testing::TestParamInfo<WatchMisuse>& each) { return std::string(each.param.name); });

// A termination signal ends the watch alone, its terminal in its own mode again; the call goes on.
TEST(OperatorScreen, ASignalEndsTheWatchAndGivesItsTerminalBack) {
    OperatorCall call;
    call.start();
    ASSERT_TRUE(wait_for_remote(call.door, any_key_prompt_sent));
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        DoorRun watch;
        start_watch(watch, call);
        ASSERT_TRUE(wait_for_local(watch, any_key_prompt)) << printable(local_bytes(watch));
        EXPECT_FALSE(console_is_cooked(watch)) << "the watch's keyboard is not raw";
        ASSERT_EQ(kill(watch.pid, signal_number), 0);
        ASSERT_EQ(wait_exit(watch, 5s), 0) << signal_number;
        EXPECT_TRUE(console_is_cooked(watch)) << signal_number;
        EXPECT_TRUE(local_bytes(watch).ends_with("filewarden-watch: ended by a signal\r\n"))
            << printable(local_bytes(watch));
    }
    EXPECT_TRUE(still_running(call.door));
    OperatorEnd watcher(call.socket);
    ASSERT_TRUE(watcher.read_until(any_key_prompt));
    watcher.send("\x1bOP");
    EXPECT_EQ(wait_exit(call.door), 0);
}

// A file of another kind at the path is never replaced: the door refuses the command line in
// one line on standard error and touches nothing.
TEST(OperatorScreen, AnotherFileAtThePathIsAUsageError) {
    TempDir board;
    write_board(board.path, typical_board());
    const auto before = tree_snapshot(board.path);
    TempDir sockets;
    write_file(sockets / "operator", "the BBS's own file");
    const std::string path = (sockets / "operator").string();
    DoorRun door;
    start_door(door, {.board = board.path,
                      .args = {"P1", "B38400", "T30", "S", "--operator", path},
                      .line = CallerLine::pty,
                      .errors_apart = true});
    ASSERT_EQ(wait_exit(door), 2);
    EXPECT_EQ(error_bytes(door), "filewarden: --operator " + path +
                                     ": not a place for the operator's socket (a file is there, "
                                     "or no directory)\n");
    EXPECT_EQ(local_bytes(door), "");
    EXPECT_EQ(remote_bytes(door), "");
    EXPECT_EQ(read_text(sockets / "operator"), "the BBS's own file");
    EXPECT_EQ(tree_snapshot(board.path), before);
}

// A fatal end skips the exit path but not the socket's removal. The path holds a stale socket
// before, which the door replaces with its own: nothing is left there only when the door made
// its socket and removed it.
TEST(OperatorScreen, TheSocketGoesAtAFatalEndToo) {
    TempDir board;
    BoardFiles files = typical_board();
    files.write_config = false;
    write_board(board.path, files);
    TempDir sockets;
    const fs::path path = sockets / "operator";
    { CallerSocket stale(path); }
    ASSERT_TRUE(fs::is_socket(path));
    DoorRun door;
    start_door(door, {.board = board.path, .args = {"T30", "S", "--operator", path.string()}});
    ASSERT_EQ(wait_exit(door), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(local_bytes(door), "") << "the fatal end's message went to the door's terminal";
}
