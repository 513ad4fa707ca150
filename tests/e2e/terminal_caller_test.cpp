// A caller through a real terminal program: socat carries the door's line to a TCP
// connection, as a telnet BBS does, and filewarden-caller on the caller's own terminal reads
// and answers over it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tests/support/caller_socket.h"
#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/socat_line.h"
#include "tests/support/temp_dir.h"

namespace {

// The caller program on a terminal of its own, connected to address.
void start_caller(DoorRun& caller, const TempDir& home, const std::string& address,
                  std::string locale) {
    start_door(caller, {.board = home.path,
                        .args = {address},
                        .locale = std::move(locale),
                        .line = CallerLine::outside,
                        .program = caller_program});
}

// The typical board's caller on the caller's program under a locale, connected through socat to
// the board's COM1, and the door started there for the comparison at 9600 bps.
struct SocatCall {
    TempDir board;
    SocatLine socat;
    TempDir home;
    DoorRun caller;
    DoorRun door;

    void start(const std::string& locale) {
        write_board(board.path, typical_board());
        ASSERT_EQ(start_socat_listener(socat, board / "COM1"), "");
        start_caller(caller, home, "127.0.0.1:" + std::to_string(socat.port), locale);
        ASSERT_TRUE(wait_for_link(board / "COM1")) << printable(local_bytes(caller));
        start_door(door, {.board = board.path,
                          .args = {"P1", "B9600", "T30", "S"},
                          .line = CallerLine::outside});
    }
};

}  // namespace

// The caller's UTF-8 terminal shows the frames and bars as the operator's screen does, each key
// reaches the door as it is typed (one "x", no Enter, ends the first wait), and the caller's
// program ends with the door's hang-up, its terminal as it was.
TEST(TerminalCaller, ShowsTheDoorsScreenAndSendsEachKeyAsTyped) {
    if (!program_on_path("socat")) GTEST_SKIP() << "socat is not installed";
    SocatCall call;
    ASSERT_NO_FATAL_FAILURE(call.start("C.UTF-8"));
    DoorRun& caller = call.caller;
    DoorRun& door = call.door;

    ASSERT_TRUE(wait_for_local(caller, any_key_prompt)) << printable(local_bytes(caller));
    Screen screen = render_screen(local_bytes(caller), ScreenBytes::utf8);
    EXPECT_EQ(text_at(screen, 4, 9, 27), "HOW YOU COMPARE WITH OTHERS") << screen_dump(screen);
    EXPECT_EQ(text_at(screen, 7, 2, 3), "╔══") << screen_dump(screen);
    EXPECT_EQ(cell_text(screen, 14, 79), "╝");
    EXPECT_EQ(text_at(screen, 16, 8, 4), "█▓▒░");
    // 40 calls against the 80 of the best user of level 50: character 16 shows as ►.
    EXPECT_EQ(text_at(screen, 8, 18, 60), repeated("►", 30) + repeated("░", 30))
        << screen_dump(screen);
    EXPECT_EQ(text_at(screen, 5, 27, 25), any_key_prompt);
    EXPECT_EQ(local_bytes(caller).find("\x10"), std::string::npos) << "a raw code-page byte";

    send_local(caller, "x");
    ASSERT_TRUE(wait_for_local(caller, "All categories - Any Privileges"))
        << printable(local_bytes(caller));
    ASSERT_TRUE(wait_for_local(caller, any_key_prompt, 10s, 2)) << printable(local_bytes(caller));
    send_local(caller, "\r");
    ASSERT_EQ(wait_exit(door), 0);
    ASSERT_EQ(wait_exit(caller, 5s), 0) << "the caller's program did not end with the call";

    EXPECT_NE(local_bytes(caller).find(exit_clear_bytes), std::string::npos)
        << "the caller's screen is cleared at the end";
    EXPECT_TRUE(console_is_cooked(caller)) << "the caller's terminal has its own mode back";
    Screen operator_screen =
        render_screen(before_last(local_bytes(door), exit_clear_bytes), ScreenBytes::cp437);
    EXPECT_EQ(text_at(operator_screen, 24, 56, 11), " - Bd: 9600") << screen_dump(operator_screen);
}

// Under a locale that is not UTF-8 the caller's terminal gets the door's bytes as they are,
// for a terminal with a code-page-437 font.
TEST(TerminalCaller, PassesTheBytesAsTheyAreOutsideAUtf8Locale) {
    if (!program_on_path("socat")) GTEST_SKIP() << "socat is not installed";
    SocatCall call;
    ASSERT_NO_FATAL_FAILURE(call.start("C"));
    DoorRun& caller = call.caller;

    ASSERT_TRUE(wait_for_local(caller, any_key_prompt)) << printable(local_bytes(caller));
    Screen screen = render_screen(local_bytes(caller), ScreenBytes::cp437);
    EXPECT_EQ(text_at(screen, 7, 2, 3), "╔══") << screen_dump(screen);
    EXPECT_EQ(text_at(screen, 8, 18, 60), repeated("►", 30) + repeated("░", 30))
        << screen_dump(screen);
    // Ctrl-] leaves the call at once; the door goes on until its caller's line is gone.
    send_local(caller, "\x1d");
    ASSERT_EQ(wait_exit(caller, 5s), 0);
    EXPECT_TRUE(console_is_cooked(caller));
}

// The caller's program on a UNIX-domain socket at a path, the test holding the door's end: the
// caller connects to it as the door's COM1 does to its own.
struct SocketLineCall {
    TempDir home;
    CallerSocket bbs{home / "line"};
    DoorRun caller;
    int door_side = -1;

    void start() {
        start_caller(caller, home, (home / "line").string(), "C.UTF-8");
        door_side = bbs.accept_caller();
        bbs.stop_listening();
        ASSERT_GE(door_side, 0);
    }
    // The door sends bytes to the caller.
    void send(std::string_view bytes) const {
        ASSERT_EQ(write(door_side, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The next count bytes that the caller's program sent to the door; fewer when none come for
    // 5 s.
    std::string receive(std::size_t count) const {
        std::string keys;
        std::string buffer(16, '\0');
        while (keys.size() < count) {
            pollfd ready{door_side, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0) break;
            ssize_t n =
                read(door_side, buffer.data(), std::min(buffer.size(), count - keys.size()));
            if (n <= 0) break;
            keys.append(buffer.data(), static_cast<std::size_t>(n));
        }
        return keys;
    }
    // The door hangs up.
    void hang_up() {
        close(door_side);
        door_side = -1;
    }
    ~SocketLineCall() {
        if (door_side >= 0) close(door_side);
    }
};

// What the door sends is shown translated, the keys go to it as typed, and the program ends when
// the line closes.
TEST(TerminalCaller, ConnectsToAUnixSocketAndEndsWhenItCloses) {
    SocketLineCall call;
    ASSERT_NO_FATAL_FAILURE(call.start());
    // A frame corner and a bar character as the door sends them; a key back.
    call.send("\x1b[2;2H\xC9\xCD\x10");
    ASSERT_TRUE(wait_for_local(call.caller, "╔═►")) << printable(local_bytes(call.caller));
    send_local(call.caller, "\x1bOP");
    EXPECT_EQ(call.receive(3), "\x1bOP") << "F1 as the terminal sent it";
    call.hang_up();
    ASSERT_EQ(wait_exit(call.caller, 5s), 0) << "the caller's program did not end with the line";
    EXPECT_TRUE(local_bytes(call.caller).starts_with("\x1b[2;2H╔═►"))
        << printable(local_bytes(call.caller));
}

// The terminal's Backspace key (127) reaches the door as the PC's Backspace, 8, which erases on
// the request line; every other byte goes as it is.
TEST(TerminalCaller, SendsTheTerminalsBackspaceAsThePcsEight) {
    SocketLineCall call;
    ASSERT_NO_FATAL_FAILURE(call.start());
    // Keys typed once the program relays, its terminal raw: the door's prompt is on the screen.
    call.send("Titles >: ");
    ASSERT_TRUE(wait_for_local(call.caller, "Titles >: ")) << printable(local_bytes(call.caller));
    send_local(call.caller,
               "AB\x7f\x7f"
               "C\x08\x7e\r");
    EXPECT_EQ(call.receive(8),
              "AB\x08\x08"
              "C\x08\x7e\r");
    send_local(call.caller, "\x1d");
    ASSERT_EQ(wait_exit(call.caller, 5s), 0);
}

// However the call ends, the door's colours and hidden cursor do not stay on the caller's
// terminal: its shell gets the default attributes and a visible cursor back.
TEST(TerminalCaller, GivesTheTerminalItsDefaultAttributesBackAtEveryEnd) {
    for (bool caller_leaves : {true, false}) {
        SCOPED_TRACE(caller_leaves ? "Ctrl-]" : "the door hangs up");
        SocketLineCall call;
        ASSERT_NO_FATAL_FAILURE(call.start());
        // The request line's green on black, bright, with the cursor hidden.
        call.send("\x1b[0;32;40m\x1b[1m\x1b[?25lTitles >: ");
        ASSERT_TRUE(wait_for_local(call.caller, "Titles >: "))
            << printable(local_bytes(call.caller));
        if (caller_leaves) {
            send_local(call.caller, "\x1d");
        } else {
            call.hang_up();
        }
        ASSERT_EQ(wait_exit(call.caller, 5s), 0);
        std::string shown = local_bytes(call.caller);
        Screen screen = render_screen(shown, ScreenBytes::utf8);
        EXPECT_EQ(screen.pen.foreground, -1) << printable(shown);
        EXPECT_EQ(screen.pen.background, -1) << printable(shown);
        EXPECT_FALSE(screen.pen.bold) << printable(shown);
        EXPECT_TRUE(screen.cursor_visible) << printable(shown);
        EXPECT_TRUE(console_is_cooked(call.caller));
    }
}
