#include <time.h>

#include <cstdio>
#include <optional>

#include "host/clock.h"

namespace {

constexpr const char* day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t text_room_chars = 32;  // the longest text with a year of any size

// The broken-down local time of seconds since 1970, or nothing when the C library cannot give it.
std::optional<tm> local_time(std::int32_t seconds) {
    time_t time = seconds;
    tm local{};
    if (::localtime_r(&time, &local) == nullptr) return std::nullopt;
    return local;
}

// The snprintf result cut to the length it reported.
std::string sized(std::string text, int length) {
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

}  // namespace

// The time in local time as asctime writes it, "Www Mmm dd hh:mm:ss yyyy", always with English
// names.
std::string clock_time_text(std::int32_t seconds) {
    std::optional<tm> local = local_time(seconds);
    if (!local) return {};
    std::string text(text_room_chars, '\0');
    int length =
        std::snprintf(text.data(), text.size(), "%s %s %2d %02d:%02d:%02d %d",
                      day_names[local->tm_wday], month_names[local->tm_mon], local->tm_mday,
                      local->tm_hour, local->tm_min, local->tm_sec, local->tm_year + 1900);
    return sized(std::move(text), length);
}

// The date as the file-request log keeps it: the day zero-padded, English names.
std::string clock_date_text(std::int32_t seconds) {
    std::optional<tm> local = local_time(seconds);
    if (!local) return {};
    std::string text(text_room_chars, '\0');
    int length = std::snprintf(text.data(), text.size(), "%s %s %02d %d", day_names[local->tm_wday],
                               month_names[local->tm_mon], local->tm_mday, local->tm_year + 1900);
    return sized(std::move(text), length);
}
