// The host's clock, its pauses and its times as text. clock.cpp holds the real clock and pause.cpp
// the real pauses, each a file of its own so that tests of the logic around a pause may link
// their own in their place; time_text.cpp holds the texts, which every build keeps.
#pragma once

#include <cstdint>
#include <string>

struct Timestamp {
    std::int32_t seconds = 0;  // seconds since 1 January 1970
    std::uint16_t millis = 0;  // milliseconds within the second
};

// clock.cpp
Timestamp clock_now();  // the real-time clock now; never waits

// pause.cpp
void pause_seconds(int seconds);  // waits that many whole seconds, whatever signals arrive

// time_text.cpp

// "Www Mmm dd hh:mm:ss yyyy" of a time in local time, English names (asctime's form, no line end).
std::string clock_time_text(std::int32_t seconds);

// "Www Mmm dd yyyy" of a time in local time: the day with its leading zero, no time of day.
std::string clock_date_text(std::int32_t seconds);
