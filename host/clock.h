// The host's clock and pauses. clock.cpp holds the real clock and pause.cpp the
// real pauses; tests of the logic around a pause may link their own in their place.
#pragma once

#include <cstdint>
#include <string>

struct Timestamp {
    std::int32_t seconds = 0;  // seconds since 1 January 1970
    std::uint16_t millis = 0;  // milliseconds within the second
};

Timestamp clock_now();            // the real-time clock now; never waits
void pause_seconds(int seconds);  // waits that many whole seconds, whatever signals arrive

// "Www Mmm dd hh:mm:ss yyyy" of a time in local time, English names (asctime's form, no line end).
std::string clock_time_text(std::int32_t seconds);

// "Www Mmm dd yyyy" of a time in local time: the day with its leading zero, no time of day.
std::string clock_date_text(std::int32_t seconds);
