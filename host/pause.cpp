// The real pauses (a link-time seam: tests of the logic around a pause may link their own).
#include <time.h>

#include <cerrno>

#include "host/clock.h"
#include "host/console.h"

// Waits the whole number of seconds, going on after any signal until the time has passed.
void pause_seconds(int seconds) {
    // The operator sees the screen whole while the door pauses.
    console_flush();
    if (seconds <= 0) return;
    timespec remaining{seconds, 0};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
