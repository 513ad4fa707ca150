#include "host/signals.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

TEST(EndSignals, AreRecordedInsteadOfEndingTheProgram) {
    for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
        signals_install();
        signals_reset();
        EXPECT_FALSE(end_signal_pending());
        ASSERT_EQ(raise(signal_number), 0);
        EXPECT_TRUE(end_signal_pending()) << signal_number;
        EXPECT_TRUE(end_signal_pending()) << signal_number;
        signals_reset();
        EXPECT_FALSE(end_signal_pending());
    }
}

TEST(EndSignals, InterruptAWaitInProgress) {
    signals_install();
    signals_reset();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pthread_t waiting = pthread_self();
    std::atomic<bool> returned = false;
    // Signalled until the read returns, so a signal that comes before the read begins does not decide.
    std::thread sender([&] {
        while (!returned) {
            usleep(50'000);
            if (!returned) pthread_kill(waiting, SIGTERM);
        }
    });
    // Nothing is ever written: only the signal can end this read.
    char byte = 0;
    ssize_t got = read(ends[0], &byte, 1);
    int error = errno;
    returned = true;
    sender.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_TRUE(end_signal_pending());
    close(ends[0]);
    close(ends[1]);
    signals_reset();
}

TEST(BrokenPipe, IsAnErrorOfTheWriteNotTheEndOfTheProgram) {
    signals_install();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    char byte = 'x';
    EXPECT_EQ(write(ends[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(end_signal_pending());
    close(ends[1]);
}
