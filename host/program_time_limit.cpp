// The 300 s a program may run (a link-time seam: a test build may link a shorter limit).
#include "host/programs.h"

// An archiver that tests even a large archive on a slow disk is done well within five minutes;
// one still running then never ends by itself.
std::chrono::milliseconds program_time_limit() {
    return std::chrono::minutes(5);
}
