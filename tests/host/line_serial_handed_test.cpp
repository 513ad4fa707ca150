// The caller's line on descriptors the BBS hands over: a socket, two pipes or a terminal, with
// and without telnet and a UTF-8 caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/line_serial.h"
#include "host/signals.h"

using namespace std::literals;

namespace {

enum class Handed { socket, pipes, terminal };

void PrintTo(Handed kind, std::ostream* out) {
    *out << (kind == Handed::socket ? "socket" : kind == Handed::pipes ? "pipes" : "terminal");
}

// The descriptors the BBS hands the door (door_in, door_out) and its own ends of them: what
// the caller sends goes into caller_out, what the door sends comes out of caller_in.
struct HandedLine {
    Handed kind;
    int door_in = -1;
    int door_out = -1;
    int caller_in = -1;
    int caller_out = -1;
    termios original{};  // the terminal's mode before the door's line
    int original_flags[2] = {-1, -1};

    explicit HandedLine(Handed handed) : kind(handed) {
        if (kind == Handed::socket) {
            int ends[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) throw std::runtime_error("pair");
            door_in = ends[0];
            door_out = dup(ends[0]);
            caller_in = ends[1];
            caller_out = dup(ends[1]);
        } else if (kind == Handed::pipes) {
            int to_door[2];
            int from_door[2];
            if (pipe(to_door) != 0 || pipe(from_door) != 0) throw std::runtime_error("pipe");
            door_in = to_door[0];
            caller_out = to_door[1];
            caller_in = from_door[0];
            door_out = from_door[1];
        } else {
            int master = -1;
            int slave = -1;
            if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
                throw std::runtime_error("openpty");
            // A speed of its own, to show that the line leaves it alone.
            termios mode{};
            tcgetattr(slave, &mode);
            cfsetspeed(&mode, B4800);
            tcsetattr(slave, TCSANOW, &mode);
            door_in = slave;
            door_out = dup(slave);
            caller_in = master;
            caller_out = dup(master);
        }
        tcgetattr(door_in, &original);
        original_flags[0] = fcntl(door_in, F_GETFL);
        original_flags[1] = fcntl(door_out, F_GETFL);
    }
    ~HandedLine() {
        line_close();
        for (int fd : {door_in, door_out, caller_in, caller_out})
            if (fd >= 0) close(fd);
    }
    HandedLine(const HandedLine&) = delete;
    HandedLine& operator=(const HandedLine&) = delete;

    // The caller hangs up: both of its ends closed.
    void hang_up() {
        close(caller_in);
        close(caller_out);
        caller_in = caller_out = -1;
    }
};

std::string all_bytes() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes;
}

// Sends the bytes through the line, offering the rest again while the line is busy.
void send_all(std::string_view bytes) {
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!bytes.empty()) {
        std::size_t taken = line_send(bytes);
        bytes.remove_prefix(taken);
        if (taken == 0) line_wait_writable(10);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the line took no byte";
    }
}

// Reads count bytes from a descriptor, waiting at most two seconds.
std::string read_from(int fd, std::size_t count) {
    std::string got;
    while (got.size() < count) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 2000) != 1) break;
        char buffer[4096];
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// Receives count keys through the line, waiting at most two seconds.
std::string receive(std::size_t count) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        int byte = line_receive_byte();
        if (byte >= 0) {
            got += static_cast<char>(byte);
        } else {
            pollfd in{line_poll_fd(), POLLIN, 0};
            poll(&in, 1, 10);
        }
    }
    return got;
}

void write_to(int fd, std::string_view bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Sets the line's coding for a scope, plain again at its end.
struct Coding {
    Coding(bool telnet, bool utf8) { line_set_coding(telnet, utf8); }
    ~Coding() { line_set_coding(false, false); }
};

class HandedLines : public ::testing::TestWithParam<Handed> {};

}  // namespace

// Every byte passes both ways unchanged, a terminal's too: nothing is echoed or translated.
TEST_P(HandedLines, PassEveryByteBothWaysUnchanged) {
    HandedLine bbs(GetParam());
    ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
    EXPECT_TRUE(line_is_open());
    EXPECT_TRUE(line_carrier());
    send_all(all_bytes());
    EXPECT_TRUE(read_from(bbs.caller_in, 256) == all_bytes());
    write_to(bbs.caller_out, all_bytes());
    EXPECT_TRUE(receive(256) == all_bytes());
    EXPECT_FALSE(line_byte_waiting());
    // Nothing came back to the caller of what it sent: a terminal echoes nothing.
    pollfd echoed{bbs.caller_in, POLLIN, 0};
    EXPECT_EQ(poll(&echoed, 1, 100), 0);
}

// Raw and non-blocking for the call, with the terminal's speed left as it was; at the close the
// mode and the flags are given back and the descriptors are still open.
TEST_P(HandedLines, AreRawAndNonBlockingAndGivenBackOpenAtTheClose) {
    HandedLine bbs(GetParam());
    ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
    EXPECT_NE(fcntl(bbs.door_in, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(bbs.door_out, F_GETFL) & O_NONBLOCK, 0);
    if (GetParam() == Handed::terminal) {
        termios mode{};
        ASSERT_EQ(tcgetattr(bbs.door_in, &mode), 0);
        EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(mode.c_oflag & OPOST, 0u);
        EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON), 0u);
        EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B4800)) << "the speed was changed";
    }
    line_close();
    EXPECT_FALSE(line_is_open());
    EXPECT_TRUE(is_open(bbs.door_in));
    EXPECT_TRUE(is_open(bbs.door_out));
    EXPECT_EQ(fcntl(bbs.door_in, F_GETFL), bbs.original_flags[0]);
    EXPECT_EQ(fcntl(bbs.door_out, F_GETFL), bbs.original_flags[1]);
    if (GetParam() == Handed::terminal) {
        termios restored{};
        ASSERT_EQ(tcgetattr(bbs.door_in, &restored), 0);
        EXPECT_EQ(restored.c_iflag, bbs.original.c_iflag);
        EXPECT_EQ(restored.c_oflag, bbs.original.c_oflag);
        EXPECT_EQ(restored.c_cflag, bbs.original.c_cflag);
        EXPECT_EQ(restored.c_lflag, bbs.original.c_lflag);
    }
}

TEST_P(HandedLines, LoseTheCarrierForGoodWhenTheCallerHangsUp) {
    HandedLine bbs(GetParam());
    ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
    ASSERT_TRUE(line_carrier());
    // A hang-up wakes a wait on the line.
    EXPECT_TRUE(line_hangup_wakes_poll());
    bbs.hang_up();
    pollfd woken[2] = {{line_poll_fd(), POLLIN, 0}, {line_hangup_poll_fd(), 0, 0}};
    EXPECT_GT(poll(woken, 2, 2000), 0);
    EXPECT_FALSE(line_carrier());
    EXPECT_FALSE(line_carrier());
    EXPECT_EQ(line_send("x"), 0u);
    EXPECT_EQ(line_receive_byte(), -1);
    EXPECT_EQ(line_poll_fd(), -1);
    EXPECT_EQ(line_hangup_poll_fd(), -1);
    line_close();
    EXPECT_TRUE(is_open(bbs.door_in));
    EXPECT_TRUE(is_open(bbs.door_out));
}

INSTANTIATE_TEST_SUITE_P(Lines, HandedLines,
                         ::testing::Values(Handed::socket, Handed::pipes, Handed::terminal),
                         [](const ::testing::TestParamInfo<Handed>& each) {
                             return each.param == Handed::socket  ? "Socket"
                                    : each.param == Handed::pipes ? "Pipes"
                                                                  : "PseudoTerminal";
                         });

// Each way of the pipes goes on its own: the end of what the caller sends, or a reader of what
// the door sends that has gone, is the hang-up, and either wakes a wait on the line.
TEST(PipeLine, LosesTheCarrierWhenEitherWayEnds) {
    for (bool input_ends : {true, false}) {
        HandedLine bbs(Handed::pipes);
        ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
        ASSERT_TRUE(line_carrier());
        int& closed = input_ends ? bbs.caller_out : bbs.caller_in;
        close(closed);
        closed = -1;
        pollfd woken[2] = {{line_poll_fd(), POLLIN, 0}, {line_hangup_poll_fd(), 0, 0}};
        EXPECT_GT(poll(woken, 2, 2000), 0) << input_ends;
        EXPECT_FALSE(line_carrier()) << input_ends;
        line_close();
    }
}

// Bytes the caller sent before hanging up on a pipe are still its keys; then the end of file.
TEST(PipeLine, TakesTheKeysBeforeTheEndOfFile) {
    HandedLine bbs(Handed::pipes);
    ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
    write_to(bbs.caller_out, "ab");
    close(bbs.caller_out);
    bbs.caller_out = -1;
    EXPECT_EQ(line_receive_byte(), 'a');
    EXPECT_EQ(line_receive_byte(), 'b');
    EXPECT_EQ(line_receive_byte(), -1);
    EXPECT_FALSE(line_carrier());
}

TEST(InheritedLine, IsTheOneDescriptorBothWaysAndStaysOpen) {
    for (Handed kind : {Handed::socket, Handed::terminal}) {
        HandedLine bbs(kind);
        ASSERT_TRUE(line_open_fd(bbs.door_in)) << ::testing::PrintToString(kind);
        EXPECT_EQ(line_poll_fd(), bbs.door_in);
        EXPECT_EQ(line_hangup_poll_fd(), -1);
        send_all("to the caller");
        EXPECT_EQ(read_from(bbs.caller_in, 13), "to the caller");
        write_to(bbs.caller_out, "key");
        EXPECT_EQ(receive(3), "key");
        line_close();
        EXPECT_TRUE(is_open(bbs.door_in));
        EXPECT_EQ(fcntl(bbs.door_in, F_GETFL), bbs.original_flags[0]);
    }
}

TEST(InheritedLine, RefusesWhatIsNoLine) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(line_open_fd(ends[0])) << "a pipe is neither a socket nor a terminal";
    close(ends[0]);
    close(ends[1]);
    EXPECT_FALSE(line_open_fd(ends[0])) << "a closed descriptor";
    EXPECT_FALSE(line_is_open());
    int file = open("/dev/null", O_RDWR);
    EXPECT_FALSE(line_open_descriptors(file, file)) << "a device that is no terminal";
    EXPECT_EQ(fcntl(file, F_GETFL) & O_NONBLOCK, 0) << "a refused descriptor is left as it was";
    close(file);
}

// Standard input and output themselves: the line is theirs until SIGHUP, and neither is closed.
TEST(StdioLine, IsStandardInputAndOutputUntilSigHup) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    int saved_in = dup(STDIN_FILENO);
    int saved_out = dup(STDOUT_FILENO);
    std::fflush(stdout);
    // Nothing may be printed while standard output is the line: what is seen is kept for after.
    dup2(ends[0], STDIN_FILENO);
    dup2(ends[0], STDOUT_FILENO);
    signals_install();
    signals_reset();
    bool opened = line_open_stdio();
    bool carrier_before = line_carrier();
    std::size_t sent = line_send("hello");
    raise(SIGHUP);
    bool carrier_after = line_carrier();
    line_close();
    bool stdin_open = is_open(STDIN_FILENO);
    bool stdout_open = is_open(STDOUT_FILENO);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_in);
    close(saved_out);
    signals_reset();

    EXPECT_TRUE(opened);
    EXPECT_TRUE(carrier_before);
    EXPECT_EQ(sent, 5u);
    EXPECT_EQ(read_from(ends[1], 5), "hello");
    EXPECT_FALSE(carrier_after) << "SIGHUP is the hang-up of standard input and output";
    EXPECT_TRUE(stdin_open);
    EXPECT_TRUE(stdout_open);
    close(ends[0]);
    close(ends[1]);
}

// A socket whose peer reads nothing for now, with a small send buffer.
struct SlowPeer {
    HandedLine bbs{Handed::socket};
    SlowPeer() {
        int small = 4096;
        setsockopt(bbs.door_in, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(bbs.caller_in, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
};

// A coded line takes a chunk whole and then nothing while the line has not taken all of it;
// what it took goes out whole and in order once the caller reads.
TEST(CodedLine, KeepsWhatTheLineDidNotTakeAndSendsItFirst) {
    Coding coding(false, true);
    SlowPeer peer;
    ASSERT_TRUE(line_open_descriptors(peer.bbs.door_in, peer.bbs.door_out));
    std::string screen;
    for (int i = 0; i < 20'000; ++i) screen += static_cast<char>(0xC9 + i % 3);  // ╔ ╩ ╦
    std::size_t taken = line_send(screen);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, screen.size()) << "a bounded chunk";
    EXPECT_EQ(line_send(std::string_view(screen).substr(taken)), 0u)
        << "the line is full: nothing more is taken while the chunk waits";

    std::string expected;
    for (int i = 0; i < 20'000; ++i) expected += i % 3 == 0 ? "╔" : i % 3 == 1 ? "╩" : "╦";
    std::string got;
    std::thread caller([&] { got = read_from(peer.bbs.caller_in, expected.size()); });
    send_all(std::string_view(screen).substr(taken));
    line_close();
    caller.join();
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

// The close gives the caller's last screen its chance to go out.
TEST(CodedLine, SendsWhatIsPendingBeforeTheClose) {
    Coding coding(true, false);
    SlowPeer peer;
    ASSERT_TRUE(line_open_descriptors(peer.bbs.door_in, peer.bbs.door_out));
    std::string screen(30'000, '\xff');
    std::size_t offered = 0;
    while (offered < screen.size()) {
        std::size_t taken = line_send(std::string_view(screen).substr(offered));
        if (taken == 0) break;
        offered += taken;
    }
    ASSERT_LT(offered, screen.size()) << "the line should be full";
    std::string got;
    std::size_t start_bytes = 15;
    std::thread caller([&] {
        std::this_thread::sleep_for(100ms);
        got = read_from(peer.bbs.caller_in, start_bytes + 2 * offered);
    });
    line_close();
    caller.join();
    EXPECT_EQ(got.size(), start_bytes + 2 * offered);
    EXPECT_TRUE(got.substr(start_bytes) == std::string(2 * offered, '\xff'));
}

// A caller that stalls the line does not keep the close from giving the descriptors back.
TEST(CodedLine, DropsWhatAStalledCallerNeverTakesAtTheClose) {
    Coding coding(false, true);
    SlowPeer peer;
    ASSERT_TRUE(line_open_descriptors(peer.bbs.door_in, peer.bbs.door_out));
    std::string screen(20'000, '\xb0');
    while (line_send(screen) > 0) {
    }
    line_close();
    EXPECT_FALSE(line_is_open());
    EXPECT_EQ(fcntl(peer.bbs.door_in, F_GETFL), peer.bbs.original_flags[0]);
}

// Telnet: the door's requests at the start, the caller's commands out of the keys, its answers
// on the line, 255 doubled both ways.
TEST(TelnetLine, AsksForCharacterModeAndTakesTheCommandsOut) {
    Coding coding(true, false);
    HandedLine bbs(Handed::socket);
    ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
    EXPECT_EQ(read_from(bbs.caller_in, 15),
              "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00"s);

    // Only commands: no key is there, none is held, and the line is quiet again for a wait.
    write_to(bbs.caller_out, "\xff\xfd\x01\xff\xfb\x1f\xff\xfa\x1f\x00\x50"s);
    pollfd arrived{line_poll_fd(), POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 2000), 1);
    EXPECT_FALSE(line_byte_waiting());
    EXPECT_FALSE(line_byte_held());
    pollfd quiet{line_poll_fd(), POLLIN, 0};
    EXPECT_EQ(poll(&quiet, 1, 0), 0) << "a wait would wake at once";
    EXPECT_TRUE(line_carrier());
    EXPECT_EQ(read_from(bbs.caller_in, 3), "\xff\xfe\x1f") << "the window size refused";

    // The rest of the subnegotiation, then a 255 and Enter.
    write_to(bbs.caller_out, "\x00\x19\xff\xf0\xff\xffk\r\0"s);
    EXPECT_EQ(receive(3), "\xffk\r");
    EXPECT_FALSE(line_byte_waiting());

    send_all("a\xff");
    EXPECT_EQ(read_from(bbs.caller_in, 3), "a\xff\xff");
}

// A UTF-8 caller gets the glyphs, and its Backspace is the PC's.
TEST(Utf8Line, SendsTheGlyphsAndTakes127AsBackspace) {
    Coding coding(false, true);
    HandedLine bbs(Handed::terminal);
    ASSERT_TRUE(line_open_descriptors(bbs.door_in, bbs.door_out));
    send_all("\xc9\xcd\xbb\x1b[0m\r\n");
    std::string expected = "╔═╗\x1b[0m\r\n";
    EXPECT_EQ(read_from(bbs.caller_in, expected.size()), expected);
    write_to(bbs.caller_out, "ab\x7f");
    EXPECT_EQ(receive(3), "ab\x08");
}
