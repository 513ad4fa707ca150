/*
 * Drives the console that the caller and the operator share: text goes to the local screen and the
 * line, keys come from either side, and a timeout, a signal or a lost line ends the call with
 * LeaveCall. SocketCaller puts a real socket on the line, OperatorKeys puts a pipe in place of
 * standard input, and Timeouts uses neither. They share the global call state and a fake clock,
 * which a test sets before it checks a limit. A baud of 0 means that remote output is off.
 */
#include "door/remote_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "door/serial_port.h"
#include "host/clock.h"
#include "host/console_keyboard.h"
#include "host/line_serial.h"
#include "host/signals.h"
#include "tests/support/caller_socket.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// A caller on a UNIX socket named COM1 in the board directory.
struct SocketCaller : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the directory must exist before it
    // is entered and before the socket COM1 is made in it.
    TempDir board;
    ChangeDir in_board{board.path};
    CallerSocket bbs{board / "COM1"};
    int caller = -1;

    void SetUp() override {
        reset_call_state();
        call.baud = 2400;
        open_port();
        // The speed doubles as the sign of a live line: if it is still 2400 after open_port, the
        // door has connected and there is a caller to accept.
        ASSERT_EQ(call.baud, 2400);
        caller = bbs.accept_caller();
        ASSERT_GE(caller, 0);
    }
    void TearDown() override {
        line_close();
        // A test that closes the caller itself sets it to -1, so that the same number is not
        // closed twice.
        if (caller >= 0) close(caller);
    }
    // Everything the caller has received so far; the socket takes few one-byte sends unread,
    // so the caller reads while the door sends.
    std::string received() {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            pollfd ready{caller, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) break;
            ssize_t got = recv(caller, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
};

TEST_F(SocketCaller, ALongTextIsShownAndSentWhole) {
    std::string text;
    // The values run from 1 to 255 and start over (i = 254 gives 255, i = 255 gives 1), leaving
    // out 0, which would end the C string.
    for (int i = 0; i < 300; ++i) text += static_cast<char>(1 + i % 255);
    text += "100%";
    StdoutCapture screen;
    std::string got;
    std::thread reader([&] { got = received(); });
    remote_printf("%s|%d", text.c_str(), 42);
    reader.join();
    EXPECT_EQ(screen.text(), text + "|42");
    EXPECT_EQ(got, text + "|42");
}

TEST_F(SocketCaller, RepeatCharSendsTheCountAndNothingForZeroOrLess) {
    StdoutCapture screen;
    repeat_char(205, 76);
    repeat_char('x', 0);
    repeat_char('x', -3);
    EXPECT_EQ(received(), std::string(76, '\xCD'));
    EXPECT_EQ(screen.text(), std::string(76, '\xCD'));
}

TEST_F(SocketCaller, ALostCarrierStopsTheCallersCopyButNotTheLocalOne) {
    StdoutCapture screen;
    remote_printf("before");
    EXPECT_EQ(received(), "before");
    close(caller);
    caller = -1;
    remote_printf("after the caller hung up");
    EXPECT_EQ(call.baud, 0);
    EXPECT_EQ(screen.text(), "beforeafter the caller hung up");
}

TEST_F(SocketCaller, TheCallersKeysArriveWithBitSevenCleared) {
    // The length is given because the data holds a 0. 0xE2 with bit 7 cleared is 0x62.
    ASSERT_EQ(send(caller, "a\xE2\x00", 3, 0), 3);
    usleep(20'000);
    EXPECT_EQ(poll_remote_key(), 'a');
    EXPECT_EQ(poll_remote_key(), 0x62);
    EXPECT_EQ(poll_remote_key(), 0);  // a received 0 is no key
    EXPECT_EQ(poll_remote_key(), 0);
}

// Bytes that are no key, however many the caller floods, are passed over in one look at the line.
TEST_F(SocketCaller, ARunOfBytesThatAreNoKeyIsPassedOverInOneLook) {
    std::string flood(2000, '\0');
    flood += "x" + std::string(1000, '\x80') + "y";
    ASSERT_EQ(send(caller, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
    // Waits up to about two seconds until all 3002 bytes (2000 + 1 + 1000 + 1) are queued; a poll
    // that met a half-arrived flood could find no key yet. 0x80 becomes 0 once bit 7 is cleared,
    // so it is no key either.
    for (int waited = 0; waited < 2000; ++waited) {
        int count = 0;
        ioctl(line_poll_fd(), FIONREAD, &count);
        if (count == static_cast<int>(flood.size())) break;
        usleep(1000);
    }
    EXPECT_EQ(poll_remote_key(), 'x');
    EXPECT_EQ(poll_remote_key(), 'y');
    EXPECT_EQ(poll_remote_key(), 0);
}

TEST_F(SocketCaller, PollingTheKeysOfAGoneCallerLeavesTheCall) {
    close(caller);
    caller = -1;
    set_fake_time(1000);
    // No time has passed against either limit, so the lost line is what ends the call.
    call.started_at = call.wait_started_at = clock_now();
    call.idle_timeout = 100;
    call.door_time_limit = 100;
    EXPECT_THROW(poll_keys(), LeaveCall);
}

struct Timeouts : ::testing::Test {
    void SetUp() override {
        reset_call_state();
        signals_reset();
        set_fake_time(5000);
        call.started_at = clock_now();
        call.wait_started_at = clock_now();
    }
};

// 5010 - 5000 = 10 is not more than 10, so the call goes on; at 5011 the difference is 11 and it
// ends.
TEST_F(Timeouts, TheIdleTimeoutAsksForStrictlyMoreSeconds) {
    call.idle_timeout = 10;
    call.door_time_limit = 1000;
    advance_fake_time(10);
    EXPECT_NO_THROW(check_timeouts());
    EXPECT_EQ(call.polled_at.seconds, 5010);
    advance_fake_time(1);
    EXPECT_THROW(check_timeouts(), LeaveCall);
}

TEST_F(Timeouts, AnIdleTimeoutOfZeroEndsTheWaitOnceTheSecondMoves) {
    call.idle_timeout = 0;
    call.door_time_limit = 1000;
    EXPECT_NO_THROW(check_timeouts());
    advance_fake_time(1);
    EXPECT_THROW(check_timeouts(), LeaveCall);
}

TEST_F(Timeouts, TheDoorsTimeCountsFromTheStartOfTheProgram) {
    call.idle_timeout = 30;
    call.door_time_limit = 55;  // T1
    // Eleven steps of 5 reach exactly 55, which is still allowed; the 56th second ends the call.
    // Renewing wait_started_at keeps the idle time at 0, so the door's limit is the one tested.
    for (int second = 0; second < 55; second += 5) {
        advance_fake_time(5);
        call.wait_started_at = clock_now();  // each wait starts anew
        EXPECT_NO_THROW(check_timeouts());
    }
    advance_fake_time(1);
    call.wait_started_at = clock_now();
    EXPECT_THROW(check_timeouts(), LeaveCall);
}

// 0 seconds waited is already more than -1, so the clock need not move.
TEST_F(Timeouts, ANegativeIdleTimeoutEndsAtTheFirstPoll) {
    call.idle_timeout = -1;
    call.door_time_limit = 1000;
    EXPECT_THROW(check_timeouts(), LeaveCall);
}

TEST_F(Timeouts, ATerminationSignalEndsTheCallAtTheNextPoll) {
    signals_install();
    call.idle_timeout = 100;
    call.door_time_limit = 100;
    EXPECT_NO_THROW(check_timeouts());
    raise(SIGTERM);
    EXPECT_THROW(check_timeouts(), LeaveCall);
    signals_reset();
}

// The operator's keyboard: a pipe in place of standard input.
struct OperatorKeys : ::testing::Test {
    int saved_stdin = -1;
    int keys = -1;
    void SetUp() override {
        reset_call_state();
        signals_reset();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // Standard input is kept aside and put back in TearDown, and keyboard_open comes after
        // dup2 so that it opens on the pipe.
        saved_stdin = dup(0);
        dup2(ends[0], 0);
        close(ends[0]);
        keys = ends[1];
        keyboard_open();
        set_fake_time(100);
        call.started_at = call.wait_started_at = clock_now();
        call.idle_timeout = 100;
        call.door_time_limit = 100;
        call.security = 50;
        call.minutes_used = 20;
        call.baud = 0;
    }
    void TearDown() override {
        keyboard_close();
        close(keys);
        dup2(saved_stdin, 0);
        close(saved_stdin);
    }
    // Types the bytes and polls once; true when the poll left the call.
    bool type_and_poll(std::string_view bytes) {
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
        // function returns bool.
        EXPECT_EQ(write(keys, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        try {
            poll_keys();
        } catch (const LeaveCall&) {
            return true;
        }
        return false;
    }
};

TEST_F(OperatorKeys, FunctionKeysEndTheCallOutsideTheUploadCheck) {
    struct Case {
        const char* key;
        std::uint16_t minutes_used;
        std::uint16_t security;
    };
    // F1, F2 and F3, each in a different escape form. F1 just ends the call, F2 also sets
    // minutes_used to 1000, and F3 sets security to 0 on top of that.
    for (Case c : {Case{"\x1bOP", 20, 50}, Case{"\x1b[12~", 1000, 50}, Case{"\x1b[[C", 1000, 0}}) {
        SCOPED_TRACE(c.key + 1);
        call.minutes_used = 20;
        call.security = 50;
        EXPECT_TRUE(type_and_poll(c.key));
        EXPECT_EQ(call.minutes_used, c.minutes_used);
        EXPECT_EQ(call.security, c.security);
    }
}

TEST_F(OperatorKeys, InTheUploadCheckF1IsIgnoredAndF2OrF3OnlyDropTheCaller) {
    call.upload_mode = 1;
    call.baud = 9600;
    // Calls poll_local_key directly, where a result of 0 shows that the key was handled inside and
    // the call is still running.
    auto press = [&](std::string_view key) {
        EXPECT_EQ(write(keys, key.data(), key.size()), static_cast<ssize_t>(key.size()));
        ASSERT_TRUE(local_key_waiting());
        EXPECT_EQ(poll_local_key(), 0);
    };
    press("\x1b[11~");
    EXPECT_EQ(call.minutes_used, 20);
    EXPECT_EQ(call.baud, 9600);
    press("\x1bOQ");
    EXPECT_EQ(call.minutes_used, 1000);
    EXPECT_EQ(call.security, 50);
    EXPECT_EQ(call.baud, 0);
    call.baud = 9600;
    press("\x1b[[C");
    EXPECT_EQ(call.security, 0);
    EXPECT_EQ(call.baud, 0);
}

TEST_F(OperatorKeys, PlainAndOtherExtendedKeysComeBackOrDoNothing) {
    EXPECT_FALSE(type_and_poll("k"));
    EXPECT_EQ(call.last_key, 'k');
    EXPECT_FALSE(type_and_poll("\x1b[A"));  // an arrow
    EXPECT_EQ(call.last_key, 0);
    EXPECT_EQ(call.minutes_used, 20);
}

}  // namespace

namespace {

// An operator's keyboard with no keys for a scope: a pipe in place of standard input.
struct QuietKeyboard {
    int saved = dup(0);
    // The write end stays open for the whole scope: with it closed, the pipe would report a
    // hang-up and wake a wait that should sleep.
    int keys[2] = {-1, -1};
    QuietKeyboard() {
        if (pipe(keys) != 0) throw std::runtime_error("pipe");
        dup2(keys[0], 0);
        keyboard_open();
    }
    ~QuietKeyboard() {
        dup2(saved, 0);
        close(saved);
        close(keys[0]);
        close(keys[1]);
    }
};

// How long idle_until_next_poll sleeps on the real clock, the call's clock set by hand.
std::chrono::milliseconds time_idle() {
    auto start = std::chrono::steady_clock::now();
    idle_until_next_poll();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

}  // namespace

TEST_F(OperatorKeys, AnIdleWaitSleepsToTheSecondInWhichTheNearerLimitRunsOut) {
    struct Case {
        const char* what;
        std::uint16_t now_millis;
        std::int32_t wait_started, idle_timeout, started, door_time_limit;
        // The nearer limit sets the wake-up. In the second row the idle timeout is passed at 4995
        // + 10 + 1 = 5006 and the door's time at 4000 + 1000 + 1 = 5001; from 5000.600 to 5001 is
        // 400 ms. In the last row the idle limit of 4010 is long past, so the wait is 0.
        int expected_ms;
    };
    // The clock reads 5000 seconds and now_millis; a limit is passed once the seconds are more than
    // it.
    for (Case c :
         {Case{"an idle timeout of 0 runs out when the second moves", 700, 5000, 0, 4000, 3000,
               300},
          Case{"the door's time comes before the idle timeout", 600, 4995, 10, 4000, 1000, 400},
          Case{"the idle timeout comes before the door's time", 100, 4999, 1, 4000, 3000, 900},
          Case{"a limit already passed: no sleep at all", 500, 4000, 10, 4000, 3000, 0}}) {
        SCOPED_TRACE(c.what);
        set_fake_time(5000, c.now_millis);
        call.wait_started_at = Timestamp{c.wait_started, 0};
        call.idle_timeout = static_cast<std::int16_t>(c.idle_timeout);
        call.started_at = Timestamp{c.started, 0};
        call.door_time_limit = static_cast<std::int16_t>(c.door_time_limit);
        std::chrono::milliseconds slept = time_idle();
        EXPECT_GE(slept.count(), c.expected_ms - 30);
        EXPECT_LT(slept.count(), c.expected_ms + 300);
    }
}

TEST_F(OperatorKeys, AKeyEndsAnIdleWaitAtOnce) {
    set_fake_time(5000);
    call.wait_started_at = call.started_at = clock_now();
    call.idle_timeout = 100;
    call.door_time_limit = 100;
    std::thread typist([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(keys, "k", 1), 1);
    });
    std::chrono::milliseconds slept = time_idle();
    typist.join();
    // The limits alone would allow about 101 seconds of sleep, so anything under 2 seconds shows
    // that the key ended it.
    EXPECT_LT(slept.count(), 2000);
    EXPECT_EQ(poll_keys(), 'k');
}

TEST_F(SocketCaller, WithRemoteOutputOffTheCallersBytesDoNotCutAnIdleWaitShort) {
    // After F2 in the upload check baud is 0: the caller's keys are no longer read, so they must
    // neither end the sleep nor keep it from sleeping.
    QuietKeyboard keyboard;
    call.baud = 0;
    ASSERT_EQ(send(caller, "zzz", 3, 0), 3);
    set_fake_time(5000, 600);
    call.wait_started_at = call.started_at = Timestamp{5000, 0};
    call.idle_timeout = 0;
    call.door_time_limit = 100;
    std::chrono::milliseconds slept = time_idle();
    // From 5000.600 to 5001 is 400 ms, less 30 ms of tolerance. The three unread bytes keep the
    // socket readable throughout, so a wait that watched it would return at once.
    EXPECT_GE(slept.count(), 370);
}

TEST_F(SocketCaller, TheCallersKeyAndHangUpEachEndAnIdleWait) {
    QuietKeyboard keyboard;
    set_fake_time(5000);
    call.wait_started_at = call.started_at = clock_now();
    call.idle_timeout = 100;
    call.door_time_limit = 100;
    std::thread sender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(send(caller, "a", 1, 0), 1);
    });
    EXPECT_LT(time_idle().count(), 2000);
    sender.join();
    // The key has to be read here, or it would end the next wait before the hang-up does.
    EXPECT_EQ(poll_keys(), 'a');
    std::thread hanger([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(caller);
        caller = -1;
    });
    EXPECT_LT(time_idle().count(), 2000);
    hanger.join();
    EXPECT_THROW(poll_keys(), LeaveCall);
}

TEST_F(SocketCaller, AHangUpInTheMiddleOfATextEndsTheCallersCopyThereAndNotTheLocalOne) {
    // A small send queue keeps the door in the middle of its 64 KiB when the caller closes; with a
    // large one the whole text could be queued first.
    int small = 4096;
    ASSERT_EQ(setsockopt(line_poll_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    std::string text;
    for (int i = 0; i < 64 * 1024; ++i) text += static_cast<char>('a' + i % 26);
    std::string got;
    int gone = caller;
    caller = -1;
    std::thread hang_up_midway([&got, gone] {
        char buffer[512];
        while (got.size() < 6000) {
            ssize_t n = recv(gone, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        close(gone);
    });
    StdoutCapture screen;
    remote_printf("%s", text.c_str());
    hang_up_midway.join();
    EXPECT_EQ(call.baud, 0) << "remote output is off for the rest of the call";
    EXPECT_EQ(carrier_present(), 0);
    EXPECT_GE(got.size(), 6000u);
    // The thread stops at 6000 bytes or more and reads at most 512 at a time, so got ends between
    // 6000 and 6511, far below 65536.
    EXPECT_LT(got.size(), text.size());
    EXPECT_TRUE(text.starts_with(got)) << "the caller's copy is the text up to where the line went";
    remote_printf("after");
    EXPECT_TRUE(screen.text() == text + "after") << "the local copy is whole";
}
