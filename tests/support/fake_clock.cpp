#include "tests/support/fake_clock.h"

#include "host/clock.h"

namespace {
Timestamp now_value{1'000'000'000, 0};
std::int32_t paused = 0;
}  // namespace

void set_fake_time(std::int32_t seconds, std::uint16_t millis) {
    now_value = Timestamp{seconds, millis};
    paused = 0;
}

void advance_fake_time(std::int32_t seconds) {
    now_value.seconds += seconds;
}

std::int32_t fake_seconds_paused() {
    return paused;
}

Timestamp clock_now() {
    return now_value;
}

void pause_seconds(int seconds) {
    paused += seconds;
    now_value.seconds += seconds;
}
