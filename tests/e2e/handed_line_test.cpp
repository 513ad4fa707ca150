// The caller on the lines a BBS on Linux hands the door: its standard input and output (a
// pseudo-terminal or a socket) and an inherited socket, plain, telnet framed or to a UTF-8
// terminal. Each run keeps standard error apart: nothing may reach it while the door runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/request_board.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

using namespace std::literals;

namespace {

struct HandedCase {
    std::string name;
    CallerLine line;
    std::vector<std::string> line_args;  // the --line option that names it
};

void PrintTo(const HandedCase& tested, std::ostream* out) {
    *out << tested.name;
}

const HandedCase handed_cases[] = {
    {"StdioPseudoTerminal", CallerLine::stdio_pty, {"--line", "stdio"}},
    {"StdioSocket", CallerLine::stdio_socket, {"--line", "stdio"}},
    {"InheritedSocket", CallerLine::inherited, {"--line", "fd:5"}},
};

// What the door holds at one of its descriptors, as the kernel names it; empty when none.
std::string held_at(pid_t pid, int fd) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

// The door's switches after the line's options.
std::vector<std::string> with_line(const std::vector<std::string>& line_args,
                                   const std::vector<std::string>& switches) {
    std::vector<std::string> args = line_args;
    args.insert(args.end(), switches.begin(), switches.end());
    return args;
}

// Starts the door on the handed line with standard error apart.
void start_on(DoorRun& run, const std::filesystem::path& board, const HandedCase& handed,
              const std::vector<std::string>& switches) {
    start_door(run, {.board = board,
                     .args = with_line(handed.line_args, switches),
                     .line = handed.line,
                     .errors_apart = true});
}

// The door has ended with code 0 and said nothing on standard error.
void expect_clean_end(DoorRun& run) {
    EXPECT_EQ(wait_exit(run), 0) << printable(remote_bytes(run));
    EXPECT_EQ(error_bytes(run), "") << "standard error is the caller's screen on such a BBS";
}

class HandedLine : public ::testing::TestWithParam<HandedCase> {};

}  // namespace

// The comparison through both of its charts, driven by the caller's keys alone; a terminal's
// own mode is back at the end.
TEST_P(HandedLine, CarriesAWholeComparison) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_on(run, board.path, GetParam(), {"B2400", "T30", "S"});
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt_sent)) << printable(remote_bytes(run));
    Screen first = render_screen(remote_bytes(run), ScreenBytes::cp437);
    EXPECT_EQ(text_at(first, 8, 4, 13), " # Calls    :") << screen_dump(first);
    EXPECT_EQ(cell_text(first, 8, 79), "║") << screen_dump(first);
    // The line is where the BBS put it, held open for the whole call.
    for (int fd : GetParam().line == CallerLine::inherited ? std::vector<int>{inherited_line_fd}
                                                           : std::vector<int>{0, 1}) {
        std::string held = held_at(run.pid, fd);
        if (GetParam().line == CallerLine::stdio_pty)
            EXPECT_EQ(held, ptsname(run.line_master)) << fd;
        else
            EXPECT_TRUE(held.starts_with("socket:")) << fd << " is " << held;
    }
    if (GetParam().line == CallerLine::stdio_pty) {
        termios during{};
        ASSERT_EQ(tcgetattr(run.line_master, &during), 0);
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u) << "the caller's terminal is raw";
        EXPECT_EQ(during.c_oflag & OPOST, 0u) << "nothing the door sends is translated";
    }
    ASSERT_TRUE(send_remote(run, "x"));
    ASSERT_TRUE(wait_for_remote(run, "All categories - Any Privileges"))
        << printable(remote_bytes(run));
    ASSERT_TRUE(wait_for_remote(run, any_key_prompt_sent, 10s, 2)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "x"));
    expect_clean_end(run);
    EXPECT_NE(remote_bytes(run).find(exit_clear_bytes), std::string::npos)
        << "the exit path's clear reaches the caller";
    if (GetParam().line == CallerLine::stdio_pty) {
        termios after{};
        ASSERT_EQ(tcgetattr(run.line_master, &after), 0);
        EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON))
            << "the terminal's own mode is back";
        EXPECT_NE(after.c_oflag & OPOST, 0u);
    }
}

// A batch request typed by the caller, its file copied and the flag written back.
TEST_P(HandedLine, CarriesAWholeFileRequest) {
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    write_board(board.path, files);
    write_areas(board.path, {{"A1", 10, {{"B1.ZIP", 3000}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_on(run, board.path, GetParam(), {"DC:\\DL\\", "FA1", "XB2", "T30", "B2400"});
    type_request(run, "2", "B1.ZIP\r");
    expect_clean_end(run);
    std::string shown = after_line_prompt(run);
    EXPECT_NE(shown.find("B1.ZIP"), std::string::npos) << printable(shown);
    EXPECT_NE(shown.find(done_notice), std::string::npos) << printable(shown);
    EXPECT_EQ(read_text(download_path(board.path) / "B1.ZIP"), file_contents("A1", "B1.ZIP", 3000));
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), {{flag_set_a_at, 0x01}});
}

// The caller's hang-up, and the BBS's SIGHUP, end the call through the exit path: the
// counters go back where they were read.
TEST_P(HandedLine, EndsThroughTheExitPathWhenTheCallerHangsUpOrOnSigHup) {
    for (bool by_signal : {false, true}) {
        TempDir board;
        write_board(board.path, typical_board());
        Bytes before = read_file(board / "EXITINFO.BBS");
        age_file(board / "EXITINFO.BBS");
        DoorRun run;
        start_on(run, board.path, GetParam(), {"B2400", "T30", "S"});
        ASSERT_TRUE(wait_for_remote(run, any_key_prompt_sent)) << printable(remote_bytes(run));
        if (by_signal)
            ASSERT_EQ(kill(run.pid, SIGHUP), 0);
        else
            hang_up(run);
        expect_clean_end(run);
        EXPECT_TRUE(written_since_aged(board / "EXITINFO.BBS")) << by_signal;
        EXPECT_EQ(read_file(board / "EXITINFO.BBS"), before) << "the counters went back";
    }
}

INSTANTIATE_TEST_SUITE_P(CallerLine, HandedLine, ::testing::ValuesIn(handed_cases),
                         [](const ::testing::TestParamInfo<HandedCase>& each) {
                             return each.param.name;
                         });

namespace {

constexpr char iac = '\xff';
const std::string telnet_start_bytes =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00"s;

}  // namespace

// A raw telnet peer on the inherited socket: the door asks for character mode first; the
// peer's negotiation, cut across writes, brings no key and gets its refusals; IAC IAC is one key
// (the 255 a request line takes as 127) and CR NUL one Enter.
TEST(TelnetCaller, GetsTheDoorsRequestsAndItsNegotiationIsNoKey) {
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    write_board(board.path, files);
    write_areas(board.path, {{"A1", 10, {{"B1.ZIP", 3000}}}});
    DoorRun run;
    start_door(run,
               {.board = board.path,
                .args = {"--line", "fd:5", "--telnet", "DC:\\DL\\", "FA1", "XB2", "T30", "B2400"},
                .line = CallerLine::inherited,
                .errors_apart = true});
    ASSERT_TRUE(wait_for_remote(run, protocol_prompt)) << printable(remote_bytes(run));
    EXPECT_TRUE(remote_bytes(run).starts_with(telnet_start_bytes)) << printable(remote_bytes(run));

    // The answers to the door's requests, an offer of the window size and a request for
    // line mode, each cut in the middle; then the choice of the batch.
    for (std::string_view piece :
         {"\xff"sv, "\xfd\x01\xff\xfd"sv, "\x03\xff\xfb\x1f\xff"sv, "\xfd\x22"sv, "2"sv})
        ASSERT_TRUE(send_remote(run, piece));
    ASSERT_TRUE(wait_for_remote(run, line_prompt)) << printable(remote_bytes(run));
    // A subnegotiation cut across writes, a 255 as IAC IAC, and Enter as CR NUL.
    for (std::string_view piece :
         {"B1\xff\xfa\x1f\x00"sv, "\x50\x00\x19\xff"sv, "\xf0\xff"sv, "\xff.ZIP\r"sv, "\x00"sv})
        ASSERT_TRUE(send_remote(run, piece));
    expect_clean_end(run);
    std::string remote = remote_bytes(run);
    EXPECT_NE(remote.find("\xff\xfe\x1f"), std::string::npos) << "the window size refused";
    EXPECT_NE(remote.find("\xff\xfc\x22"), std::string::npos) << "line mode refused";
    std::string shown = after_line_prompt(run);
    EXPECT_TRUE(shown.starts_with("B1\x7f.ZIP")) << printable(shown);
    EXPECT_NE(shown.find("NOT AVAILABLE"), std::string::npos) << printable(shown);
}

// A UTF-8 caller gets the frames as UTF-8, exactly where the cp437 bytes would put them, and
// its Backspace (127) erases in the request's line.
TEST(Utf8Caller, SeesTheFramesAndErasesWithBackspace) {
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    write_board(board.path, files);
    write_areas(board.path, {{"A1", 10, {{"B1.ZIP", 3000}}}});
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"--line", "fd:5", "--caller-utf8", "DC:\\DL\\", "FA1", "XB2", "T30",
                              "B2400"},
                     .line = CallerLine::inherited,
                     .errors_apart = true});
    ASSERT_TRUE(wait_for_remote(run, protocol_prompt)) << printable(remote_bytes(run));
    Screen screen = render_screen(remote_bytes(run), ScreenBytes::utf8);
    EXPECT_EQ(cell_text(screen, 7, 2), "╔") << screen_dump(screen);
    EXPECT_EQ(cell_text(screen, 7, 79), "╗") << screen_dump(screen);
    EXPECT_EQ(text_at(screen, 2, 2, 12), "  ■ FILEWARD") << screen_dump(screen);
    EXPECT_EQ(remote_bytes(run).find('\xc9'), std::string::npos) << "a code-page-437 byte";

    ASSERT_TRUE(send_remote(run, "2"));
    ASSERT_TRUE(wait_for_remote(run, line_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run,
                            "B2\x7f"
                            "1.ZIP\r"));
    expect_clean_end(run);
    std::string shown = after_line_prompt(run);
    EXPECT_TRUE(
        shown.starts_with("B2\x1b[D \x1b[D"
                          "1.ZIP"))
        << printable(shown);
    EXPECT_NE(shown.find(done_notice), std::string::npos) << printable(shown);
    EXPECT_EQ(read_text(download_path(board.path) / "B1.ZIP"), file_contents("A1", "B1.ZIP", 3000));
}
