#include "host/input_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/console_keyboard.h"
#include "host/line_serial.h"
#include "host/signals.h"
#include "tests/support/caller_socket.h"
#include "tests/support/temp_dir.h"

namespace {

// A pipe on standard input for a scope: the keyboard the door idles on.
struct PipedKeyboard {
    int saved = -1;
    int writer = -1;
    PipedKeyboard() {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe");
        saved = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        writer = ends[1];
        keyboard_open();
    }
    ~PipedKeyboard() {
        close(writer);
        dup2(saved, STDIN_FILENO);
        close(saved);
    }
};

constexpr auto long_wait = std::chrono::seconds(20);
constexpr int long_wait_ms = 20000;

// How long wait_for_input(long_wait) took, on a thread that does something first.
template <typename Action>
std::chrono::steady_clock::duration time_wait(Action action) {
    auto start = std::chrono::steady_clock::now();
    std::thread other(action);
    wait_for_input(long_wait_ms);
    auto waited = std::chrono::steady_clock::now() - start;
    other.join();
    return waited;
}

}  // namespace

TEST(WaitForInput, ReturnsWhenAKeyArrives) {
    PipedKeyboard keyboard;
    int writer = keyboard.writer;
    auto waited = time_wait([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(writer, "k", 1), 1);
    });
    EXPECT_LT(waited, long_wait);
    EXPECT_EQ(read_local_key(), 'k');
}

TEST(WaitForInput, ReturnsAtOnceForAKeyAlreadyReadAhead) {
    PipedKeyboard keyboard;
    // ESC followed by a plain letter: decoding the ESC reads the letter ahead.
    ASSERT_EQ(write(keyboard.writer, "\x1bq", 2), 2);
    ASSERT_TRUE(local_key_waiting());
    EXPECT_EQ(read_local_key(), 27);
    auto waited = time_wait([] {});
    EXPECT_LT(waited, long_wait);
    EXPECT_EQ(read_local_key(), 'q');
}

TEST(WaitForInput, ReturnsWhenTheCallerSendsAByte) {
    PipedKeyboard keyboard;
    TempDir dir;
    CallerSocket bbs(dir / "COM1");
    ChangeDir board(dir.path);
    ASSERT_TRUE(line_open(0, 38400));
    int caller = bbs.accept_caller();
    auto waited = time_wait([caller] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(caller, "c", 1), 1);
    });
    EXPECT_LT(waited, long_wait);
    EXPECT_EQ(line_receive_byte(), 'c');
    line_close();
    close(caller);
}

TEST(WaitForInput, ReturnsWhenAnEndSignalComes) {
    PipedKeyboard keyboard;
    signals_install();
    signals_reset();
    pthread_t waiting = pthread_self();
    std::atomic<bool> returned = false;
    // Signalled until the wait returns, so a signal that comes before the wait begins does not
    // decide.
    std::thread sender([&] {
        while (!returned) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!returned) pthread_kill(waiting, SIGINT);
        }
    });
    auto start = std::chrono::steady_clock::now();
    wait_for_input(long_wait_ms);
    auto waited = std::chrono::steady_clock::now() - start;
    returned = true;
    sender.join();
    EXPECT_LT(waited, long_wait);
    EXPECT_TRUE(end_signal_pending());
    signals_reset();
}

TEST(WaitForInput, ReturnsAtOnceForAnEndSignalThatCameBeforeTheWaitBegan) {
    PipedKeyboard keyboard;
    signals_install();
    signals_reset();
    // The signal lands between the door's last look at the signals and its sleep.
    raise(SIGTERM);
    auto waited = time_wait([] {});
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_TRUE(end_signal_pending());
    signals_reset();
    // Once forgotten, the signal no longer cuts a wait short.
    auto start = std::chrono::steady_clock::now();
    wait_for_input(200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

// A caller on a UNIX socket named COM1 in a board directory, with the line open.
struct WatchedLine : ::testing::Test {
    PipedKeyboard keyboard;
    TempDir dir;
    ChangeDir board{dir.path};
    CallerSocket bbs{dir / "COM1"};
    int caller = -1;
    void SetUp() override {
        ASSERT_TRUE(line_open(0, 38400));
        caller = bbs.accept_caller();
        ASSERT_GE(caller, 0);
    }
    void TearDown() override {
        line_close();
        if (caller >= 0) close(caller);
    }
};

TEST_F(WatchedLine, TheCallersHangUpEndsTheWait) {
    int gone = caller;
    caller = -1;
    auto waited = time_wait([gone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(gone);
    });
    EXPECT_LT(waited, long_wait);
    EXPECT_FALSE(line_carrier());
}

TEST_F(WatchedLine, ABytePeekedAtBeforeTheWaitEndsItAtOnce) {
    ASSERT_EQ(write(caller, "b", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(line_byte_waiting());  // now held in memory, out of the poll's sight
    auto waited = time_wait([] {});
    EXPECT_LT(waited, long_wait);
    EXPECT_EQ(line_receive_byte(), 'b');
}

TEST_F(WatchedLine, ALineNotWatchedNeitherEndsTheWaitNorMakesItSpin) {
    // Remote output is off (baud 0): the caller's bytes stay unread and must not wake the door.
    ASSERT_EQ(write(caller, "xyz", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(line_byte_waiting());
    auto start = std::chrono::steady_clock::now();
    wait_for_input(300, false);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

// Standard output a pipe to the BBS: its reader going ends the wait, as the caller's hang-up.
TEST(WaitForInput, TheReaderOfWhatTheDoorSendsGoingEndsTheWait) {
    PipedKeyboard keyboard;
    int to_door[2];
    int from_door[2];
    ASSERT_EQ(pipe(to_door), 0);
    ASSERT_EQ(pipe(from_door), 0);
    ASSERT_TRUE(line_open_descriptors(to_door[0], from_door[1]));
    int reader = from_door[0];
    auto waited = time_wait([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(reader);
    });
    EXPECT_LT(waited, long_wait);
    EXPECT_FALSE(line_carrier());
    line_close();
    for (int fd : {to_door[0], to_door[1], from_door[1]}) close(fd);
}

// A telnet caller's negotiation brings no key: once it is read, the wait sleeps again.
TEST(WaitForInput, SleepsAgainAfterATelnetCallersCommandsAlone) {
    PipedKeyboard keyboard;
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    line_set_coding(true, false);
    ASSERT_TRUE(line_open_descriptors(ends[0], ends[0]));
    const char commands[] = "\xff\xfd\x01\xff\xfb\x1f\xff\xf1";
    ASSERT_EQ(write(ends[1], commands, sizeof commands - 1), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(line_byte_waiting());
    EXPECT_FALSE(line_byte_held());
    auto start = std::chrono::steady_clock::now();
    wait_for_input(300);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_TRUE(line_carrier());
    line_close();
    line_set_coding(false, false);
    close(ends[0]);
    close(ends[1]);
}
