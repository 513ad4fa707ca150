// A line that stops taking the door's output: the byte in hand is offered again until a
// termination signal is pending or the door's time is up, then the caller counts as gone.
#include "door/serial_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/line_serial.h"
#include "host/signals.h"
#include "tests/support/caller_socket.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

using namespace std::literals;

namespace {

constexpr std::size_t text_bytes = 64 * 1024;  // more than the small socket queue takes unread
constexpr std::size_t late_text_bytes = 16 * 1024;
constexpr char xoff = 0x13;

// A screenful and more of text, without a NUL or a "%".
std::string long_text(std::size_t bytes = text_bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

// Reads from fd until count bytes came or the line stayed quiet for a second.
std::string read_all(int fd, std::size_t count) {
    std::string got;
    char buffer[4096];
    while (got.size() < count) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0) break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

enum class Stall {
    socket,        // a UNIX socket whose peer reads nothing
    terminal,      // a terminal line whose caller sent XOFF
    coded_socket,  // the same socket carrying telnet to a UTF-8 caller: the door holds the
                   // coded bytes the line does not take
};

// A call on a board with a line the caller has stopped reading: a UNIX socket named COM1 that
// the door connects to, or the master of a pseudo-terminal that COM1 links to.
struct StalledCall {
    TempDir board;
    ChangeDir in_board{board.path};
    std::optional<CallerSocket> bbs;
    int caller = -1;  // the socket's accepted end, or the pty's master
    int slave = -1;

    explicit StalledCall(Stall stall) {
        reset_call_state();
        signals_install();
        signals_reset();
        set_fake_time(5000);
        call.started_at = clock_now();
        call.door_time_limit = 55;  // T1
        call.baud = 2400;
        if (stall != Stall::terminal) {
            call.line_telnet = stall == Stall::coded_socket;
            call.caller_utf8 = stall == Stall::coded_socket;
            open_socket_line();
        } else {
            open_held_terminal_line();
        }
    }
    ~StalledCall() {
        signals_reset();
        line_close();
        for (int fd : {caller, slave}) {
            if (fd >= 0) close(fd);
        }
    }
    StalledCall(const StalledCall&) = delete;
    StalledCall& operator=(const StalledCall&) = delete;

    // The door on a socket whose small queue the text overflows at once.
    void open_socket_line() {
        bbs.emplace(board / "COM1");
        open_port();
        ASSERT_EQ(call.baud, 2400);
        caller = bbs->accept_caller();
        ASSERT_GE(caller, 0);
        int small = 4096;
        ASSERT_EQ(setsockopt(line_poll_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    }
    // The door on a terminal line whose caller sent XOFF.
    void open_held_terminal_line() {
        ASSERT_EQ(openpty(&caller, &slave, nullptr, nullptr, nullptr), 0);
        std::filesystem::create_symlink(ttyname(slave), board / "COM1");
        open_port();
        ASSERT_EQ(call.baud, 2400);
        ASSERT_EQ(write(caller, &xoff, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

const char* name_of(Stall stall) {
    return stall == Stall::socket     ? "socket nobody reads"
           : stall == Stall::terminal ? "terminal held by XOFF"
                                      : "coded socket nobody reads";
}

TEST(StalledLine, GivesWayOnceTheDoorsTimeIsUpAndTheCallGoesOnLocally) {
    for (Stall stall : {Stall::socket, Stall::terminal, Stall::coded_socket}) {
        SCOPED_TRACE(name_of(stall));
        StalledCall stalled(stall);
        advance_fake_time(56);
        std::string text = long_text();
        StdoutCapture screen;
        auto started = std::chrono::steady_clock::now();
        remote_printf("%s", text.c_str());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(call.baud, 0) << "remote output is off, as on a lost carrier";
        EXPECT_EQ(carrier_present(), 0);
        EXPECT_TRUE(screen.text() == text) << "the local copy is whole";
    }
}

TEST(StalledLine, GivesWayWhenATerminationSignalIsPending) {
    for (Stall stall : {Stall::socket, Stall::terminal, Stall::coded_socket}) {
        SCOPED_TRACE(name_of(stall));
        StalledCall stalled(stall);
        raise(SIGTERM);
        std::string text = long_text();
        StdoutCapture screen;
        remote_printf("%s", text.c_str());
        EXPECT_EQ(call.baud, 0);
        EXPECT_TRUE(screen.text() == text);
    }
}

// A line that is only slow keeps every byte: the door waits for it within its time, a coded
// line's last bytes too, which the text is not sent without.
TEST(StalledLine, WaitsForALineThatTakesTheBytesLate) {
    struct Case {
        const char* what;
        Stall stall;
        std::int16_t upload_mode;
        std::int16_t door_time_limit;
        int seconds_on;  // how far the clock is past the start
    };
    const Case cases[] = {
        {"within the door's time", Stall::socket, 0, 55, 55},
        {"an upload check without a time limit", Stall::socket, 1, 0, 3600},
        {"a coded line within the door's time", Stall::coded_socket, 0, 55, 55},
    };
    // Telnet's requests for character mode go first on the coded line.
    const std::string telnet_start =
        "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb"s + "\x00\xff\xfd\x00"s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StalledCall stalled(c.stall);
        call.upload_mode = c.upload_mode;
        call.door_time_limit = c.door_time_limit;
        advance_fake_time(c.seconds_on);
        std::string text = long_text(late_text_bytes);
        std::string expected = text;
        if (c.stall == Stall::coded_socket) {
            // One chunk whose UTF-8 is more than the socket takes unread: the door holds the rest.
            text = std::string(4000, '\xb0');
            expected = telnet_start;
            for (int i = 0; i < 4000; ++i) expected += "░";
        }
        std::string got;
        std::thread late_reader([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            got = read_all(stalled.caller, expected.size());
        });
        StdoutCapture screen;
        remote_printf("%s", text.c_str());
        // The text is on the line when remote_printf returns: nothing of it waits in the door.
        EXPECT_FALSE(line_output_pending());
        late_reader.join();
        EXPECT_EQ(call.baud, 2400);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

}  // namespace
