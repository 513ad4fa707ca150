// The real-time clock (a link-time seam: tests may link their own clock instead).
#include "host/clock.h"

#include <time.h>

// The real-time clock in whole seconds since 1970 and milliseconds.
Timestamp clock_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Timestamp stamp;
    stamp.seconds = static_cast<std::int32_t>(now.tv_sec);
    stamp.millis = static_cast<std::uint16_t>(now.tv_nsec / 1'000'000);
    return stamp;
}
