#include "host/line_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/caller_socket.h"
#include "tests/support/temp_dir.h"

namespace {

// A pseudo-terminal whose slave side the BBS links as the caller's line.
struct CallerTerminal {
    int master = -1;
    int slave = -1;
    std::string slave_path;
    termios original{};
    CallerTerminal() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        slave_path = ttyname(slave);
        tcgetattr(slave, &original);
    }
    ~CallerTerminal() {
        line_close();
        if (master >= 0) close(master);
        close(slave);
    }
    void hang_up() {
        close(master);
        master = -1;
    }
};

// The BBS's socket for a line the test opens on it; the line is closed before the socket.
struct LineSocket : CallerSocket {
    using CallerSocket::CallerSocket;
    ~LineSocket() { line_close(); }
    LineSocket(const LineSocket&) = delete;
    LineSocket& operator=(const LineSocket&) = delete;
};

std::string all_bytes() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes;
}

// Sends the bytes through the line, offering the rest again while the line is busy.
void send_all(std::string_view bytes) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!bytes.empty()) {
        bytes.remove_prefix(line_send(bytes));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the line took no byte";
    }
}

// Reads count bytes from a descriptor, waiting at most two seconds.
std::string read_from(int fd, std::size_t count) {
    std::string got;
    while (got.size() < count) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 2000) != 1) break;
        char buffer[512];
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// Receives count bytes through the line, waiting at most two seconds.
std::string receive(std::size_t count) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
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

}  // namespace

TEST(TerminalLine, OpensThroughTheCom1LinkAndPassesEveryByteUnchanged) {
    TempDir dir;
    CallerTerminal caller;
    std::filesystem::create_symlink(caller.slave_path, dir / "COM1");
    ChangeDir board(dir.path);
    ASSERT_TRUE(line_open(0, 38400));
    EXPECT_TRUE(line_is_open());
    EXPECT_TRUE(line_carrier());

    send_all(all_bytes());
    EXPECT_TRUE(read_from(caller.master, 256) == all_bytes());

    // XON and XOFF from the caller are flow control; every other byte arrives as sent.
    std::string from_caller;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != 0x11 && byte != 0x13) from_caller += static_cast<char>(byte);
    }
    write_to(caller.master, from_caller);
    EXPECT_TRUE(receive(from_caller.size()) == from_caller);
    EXPECT_FALSE(line_byte_waiting());
    EXPECT_EQ(line_receive_byte(), -1);
}

TEST(TerminalLine, IsRawWithTheSpeedAndXonXoffAndGetsItsModeBackAtClose) {
    struct Case {
        std::int32_t baud;
        speed_t speed;
    };
    const Case cases[] = {{300, B300},     {2400, B2400},   {9600, B9600},
                          {19200, B19200}, {57600, B57600}, {115200, B115200}};
    for (const Case& c : cases) {
        TempDir dir;
        CallerTerminal caller;
        std::filesystem::create_symlink(caller.slave_path, dir / "COM1");
        ChangeDir board(dir.path);
        ASSERT_TRUE(line_open(0, c.baud));
        termios mode{};
        ASSERT_EQ(tcgetattr(caller.slave, &mode), 0);
        EXPECT_EQ(cfgetospeed(&mode), c.speed) << c.baud;
        EXPECT_EQ(cfgetispeed(&mode), c.speed) << c.baud;
        EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(mode.c_oflag & OPOST, 0u);
        EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(mode.c_iflag & (IXON | IXOFF), IXON | IXOFF);
        EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(mode.c_cflag & (PARENB | CRTSCTS), 0u);
        EXPECT_EQ(mode.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);

        line_close();
        EXPECT_FALSE(line_is_open());
        termios restored{};
        ASSERT_EQ(tcgetattr(caller.slave, &restored), 0);
        EXPECT_EQ(restored.c_iflag, caller.original.c_iflag);
        EXPECT_EQ(restored.c_oflag, caller.original.c_oflag);
        EXPECT_EQ(restored.c_cflag, caller.original.c_cflag);
        EXPECT_EQ(restored.c_lflag, caller.original.c_lflag);
    }
}

TEST(TerminalLine, HoldsOutputWhileTheCallerSentXoff) {
    TempDir dir;
    CallerTerminal caller;
    std::filesystem::create_symlink(caller.slave_path, dir / "COM1");
    ChangeDir board(dir.path);
    ASSERT_TRUE(line_open(0, 38400));
    // The marker after XOFF shows that the line has seen the XOFF.
    write_to(caller.master, "\x13m");
    ASSERT_EQ(receive(1), "m");
    // Held back, the byte either waits in the line's queue or is refused as a full buffer.
    bool taken = line_send("A") == 1;
    pollfd out{caller.master, POLLIN, 0};
    EXPECT_EQ(poll(&out, 1, 200), 0);
    write_to(caller.master, "\x11");
    send_all("B");
    std::string expected = taken ? "AB" : "B";
    EXPECT_EQ(read_from(caller.master, expected.size()), expected);
}

TEST(TerminalLine, LosesTheCarrierForGoodWhenTheCallerHangsUp) {
    TempDir dir;
    CallerTerminal caller;
    std::filesystem::create_symlink(caller.slave_path, dir / "COM1");
    ChangeDir board(dir.path);
    ASSERT_TRUE(line_open(0, 38400));
    ASSERT_TRUE(line_carrier());
    EXPECT_NE(line_poll_fd(), -1);
    caller.hang_up();
    EXPECT_FALSE(line_carrier());
    EXPECT_FALSE(line_carrier());
    EXPECT_EQ(line_send("x"), 0u);
    EXPECT_EQ(line_receive_byte(), -1);
    EXPECT_EQ(line_poll_fd(), -1);
    EXPECT_TRUE(line_is_open());
}

// A board directory whose COM1 entry is a socket the BBS listens on, the current directory.
class SocketLine : public ::testing::Test {
   protected:
    TempDir dir;
    LineSocket bbs{dir / "COM1"};
    ChangeDir board{dir.path};
};

TEST_F(SocketLine, ConnectsAndPassesEveryByteBothWays) {
    ASSERT_TRUE(line_open(0, 38400));
    int caller = bbs.accept_caller();
    ASSERT_GE(caller, 0);
    EXPECT_TRUE(line_carrier());
    send_all(all_bytes());
    EXPECT_TRUE(read_from(caller, 256) == all_bytes());
    write_to(caller, all_bytes());
    EXPECT_TRUE(receive(256) == all_bytes());
    EXPECT_TRUE(line_carrier());
    close(caller);
}

TEST_F(SocketLine, LosesTheCarrierWhenThePeerClosesAndKeepsItLost) {
    ASSERT_TRUE(line_open(0, 2400));
    int caller = bbs.accept_caller();
    ASSERT_GE(caller, 0);
    ASSERT_TRUE(line_carrier());
    close(caller);
    EXPECT_FALSE(line_carrier());
    EXPECT_EQ(line_send("x"), 0u);
    EXPECT_FALSE(line_carrier());
    EXPECT_EQ(line_poll_fd(), -1);
}

TEST_F(SocketLine, LosesTheCarrierWhenThePeerOnlyStopsSending) {
    ASSERT_TRUE(line_open(0, 2400));
    int caller = bbs.accept_caller();
    ASSERT_GE(caller, 0);
    shutdown(caller, SHUT_WR);
    EXPECT_FALSE(line_carrier());
    close(caller);
}

TEST_F(SocketLine, WritesToAClosedPeerAreALostCarrierNotASignal) {
    ASSERT_TRUE(line_open(0, 2400));
    close(bbs.accept_caller());
    // Without checking the carrier first, the sends themselves find the peer gone.
    bool taken = true;
    for (int i = 0; i < 100 && taken; ++i) taken = line_send("x") == 1;
    EXPECT_FALSE(taken);
    EXPECT_FALSE(line_carrier());
}

// How many received bytes wait on a descriptor, not yet read.
int bytes_waiting_on(int fd) {
    int count = -1;
    ioctl(fd, FIONREAD, &count);
    return count;
}

// Waits up to two seconds until count bytes wait on the line's descriptor.
bool line_has_waiting(int count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (bytes_waiting_on(line_poll_fd()) < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(1000);
    }
    return true;
}

// The caller's end of a line of either kind, the line opened on COM1.
struct OpenLine {
    TempDir dir;
    std::optional<CallerTerminal> terminal;
    std::optional<LineSocket> bbs;
    int caller = -1;
    explicit OpenLine(bool socket) {
        if (socket) {
            bbs.emplace(dir / "COM1");
        } else {
            terminal.emplace();
            std::filesystem::create_symlink(terminal->slave_path, dir / "COM1");
        }
        ChangeDir board(dir.path);
        if (!line_open(0, 38400)) throw std::runtime_error("line_open");
        caller = socket ? bbs->accept_caller() : terminal->master;
    }
    ~OpenLine() {
        line_close();
        if (bbs && caller >= 0) close(caller);
    }
    void hang_up() {
        if (terminal) {
            terminal->hang_up();
        } else {
            close(caller);
        }
        caller = -1;
    }
};

class LineBurst : public ::testing::TestWithParam<bool> {};

// A caller's burst is taken from the line in one read and handed out from the door's memory,
// so that a flood costs no system call per byte; a hang-up behind it is seen once it is taken.
TEST_P(LineBurst, IsTakenInOneReadAndHandedOutByteByByte) {
    OpenLine line(GetParam());
    ASSERT_GE(line.caller, 0);
    std::string burst;
    while (burst.size() < 3000) {
        for (int byte = 0; byte < 256; ++byte) {
            if (byte != 0x11 && byte != 0x13) burst += static_cast<char>(byte);  // flow control
        }
    }
    burst.resize(3000);
    write_to(line.caller, burst);
    ASSERT_TRUE(line_has_waiting(3000)) << bytes_waiting_on(line_poll_fd());

    ASSERT_TRUE(line_byte_waiting());
    EXPECT_EQ(bytes_waiting_on(line_poll_fd()), 0) << "the burst was read a byte at a time";
    EXPECT_TRUE(line_byte_held());
    std::string got;
    while (line_byte_held()) got += static_cast<char>(line_receive_byte());
    EXPECT_TRUE(got == burst) << got.size() << " bytes";
    EXPECT_FALSE(line_byte_waiting());
    EXPECT_TRUE(line_carrier());

    // Bytes taken before the caller hung up are still the caller's keys.
    write_to(line.caller, "xy");
    ASSERT_TRUE(line_has_waiting(2));
    ASSERT_TRUE(line_byte_waiting());
    line.hang_up();
    EXPECT_EQ(line_receive_byte(), 'x');
    EXPECT_EQ(line_receive_byte(), 'y');
    EXPECT_EQ(line_receive_byte(), -1);
    EXPECT_FALSE(line_carrier());
}

INSTANTIATE_TEST_SUITE_P(Lines, LineBurst, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& each) {
                             return each.param ? "UnixSocket" : "PseudoTerminal";
                         });

TEST(LineLookup, FindsTheComEntryWhateverItsCase) {
    TempDir dir;
    LineSocket bbs(dir / "com2");
    ChangeDir board(dir.path);
    ASSERT_TRUE(line_open(1, 9600));
    int caller = bbs.accept_caller();
    EXPECT_GE(caller, 0);
    close(caller);
}

TEST(LineLookup, TakesTheEntryOfExactlyThatNameFirst) {
    TempDir dir;
    LineSocket bbs(dir / "com1");
    write_file(dir / "COM1", std::string_view("not a line"));
    ChangeDir board(dir.path);
    EXPECT_FALSE(line_open(0, 9600));
}

TEST(LineLookup, FailsForWhatIsNoLine) {
    struct Case {
        const char* what;
        int port;
    };
    // Without a COM entry there is no line, whatever serial devices the machine has.
    const Case cases[] = {{"nothing", 4000}, {"nothing", 0}, {"nothing", 1}, {"file", 0},
                          {"directory", 0},  {"null", 0},    {"dangling", 0}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string what = c.what;
        if (what == "file") write_file(dir / "COM1", std::string_view("ATZ\r"));
        if (what == "directory") std::filesystem::create_directory(dir / "COM1");
        if (what == "null") std::filesystem::create_symlink("/dev/null", dir / "COM1");
        if (what == "dangling") std::filesystem::create_symlink(dir / "gone", dir / "COM1");
        ChangeDir board(dir.path);
        EXPECT_FALSE(line_open(c.port, 38400)) << what;
        EXPECT_FALSE(line_is_open()) << what;
        EXPECT_FALSE(line_carrier()) << what;
        EXPECT_EQ(line_send("x"), 0u) << what;
        EXPECT_FALSE(line_byte_waiting()) << what;
        EXPECT_EQ(line_receive_byte(), -1) << what;
        EXPECT_EQ(line_poll_fd(), -1) << what;
    }
}

TEST(LineLookup, ClosingALineThatIsNotOpenDoesNothing) {
    line_close();
    EXPECT_FALSE(line_is_open());
    EXPECT_FALSE(line_carrier());
}
