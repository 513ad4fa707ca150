#include "host/clock.h"

#include <time.h>

#include <cstdio>

// The time in local time as asctime writes it, "Www Mmm dd hh:mm:ss yyyy", always with English names.
std::string clock_time_text(std::int32_t seconds) {
    static constexpr const char* day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t time = seconds;
    tm local{};
    if (::localtime_r(&time, &local) == nullptr) return {};
    std::string text(32, '\0');
    int length = std::snprintf(text.data(), text.size(), "%s %s %2d %02d:%02d:%02d %d", day_names[local.tm_wday],
                               month_names[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                               local.tm_year + 1900);
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}
