// Times as the system writes them in text, in local time with English names.
#include <time.h>

#include <optional>

#include "host/clock.h"
#include "host/printf_text.h"

namespace {

constexpr const char* day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The broken-down local time of seconds since 1970, or nothing when the C library cannot give it.
std::optional<tm> local_time(std::int32_t seconds) {
    time_t time = seconds;
    tm local{};
    if (::localtime_r(&time, &local) == nullptr) return std::nullopt;
    return local;
}

}  // namespace

// The time in local time as asctime writes it, "Www Mmm dd hh:mm:ss yyyy", always with English
// names.
std::string clock_time_text(std::int32_t seconds) {
    std::optional<tm> local = local_time(seconds);
    if (!local) return {};
    return printf_text("%s %s %2d %02d:%02d:%02d %d", day_names[local->tm_wday],
                       month_names[local->tm_mon], local->tm_mday, local->tm_hour, local->tm_min,
                       local->tm_sec, local->tm_year + 1900);
}

// The date as the file-request log keeps it: the day zero-padded, English names.
std::string clock_date_text(std::int32_t seconds) {
    std::optional<tm> local = local_time(seconds);
    if (!local) return {};
    return printf_text("%s %s %02d %d", day_names[local->tm_wday], month_names[local->tm_mon],
                       local->tm_mday, local->tm_year + 1900);
}
