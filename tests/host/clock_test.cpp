#include "host/clock.h"

#include "host/signals.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <thread>

TEST(ClockNow, GivesTheRealTimeInSecondsAndMillis) {
    std::time_t before = std::time(nullptr);
    Timestamp now = clock_now();
    std::time_t after = std::time(nullptr);
    EXPECT_GE(now.seconds, before);
    EXPECT_LE(now.seconds, after);
    EXPECT_LT(now.millis, 1000);
}

TEST(PauseSeconds, WaitsTheWholeTimeWhenASignalComes) {
    signals_install();
    pthread_t pausing = pthread_self();
    std::thread sender([pausing] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pthread_kill(pausing, SIGHUP);
    });
    auto start = std::chrono::steady_clock::now();
    pause_seconds(1);
    auto paused = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_TRUE(end_signal_pending());
    EXPECT_GE(paused, std::chrono::seconds(1));
    signals_reset();
}
