#include "host/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "host/signals.h"

// Milliseconds since 1970 of the system's real-time clock, the one the door's time stamps read.
std::int64_t real_time_millis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Taken between two readings of the same real-time clock, to the millisecond. (time() may run
// up to a tick behind that clock, so it cannot bracket it.)
TEST(ClockNow, GivesTheRealTimeInSecondsAndMillis) {
    std::int64_t before = real_time_millis();
    Timestamp now = clock_now();
    std::int64_t after = real_time_millis();
    EXPECT_LT(now.millis, 1000);
    std::int64_t stamp = std::int64_t{now.seconds} * 1000 + now.millis;
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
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
