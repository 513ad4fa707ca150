// A clock the tests set by hand, linked in place of the host's real one.
#pragma once

#include <cstdint>

void set_fake_time(std::int32_t seconds,
                   std::uint16_t millis = 0);  // what clock_now gives from now on
void advance_fake_time(std::int32_t seconds);  // moves the clock on
std::int32_t fake_seconds_paused();            // the sum of the pauses asked for since the last
                                               // set_fake_time; pauses move the clock too
