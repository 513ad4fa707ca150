// A time limit of programs short enough for a test to see it run out, linked into a test build
// of the door in place of the host's 300 s.
#include "host/programs.h"

// Long enough for a shell script to start and say so on a busy machine.
std::chrono::milliseconds program_time_limit() {
    return std::chrono::seconds(3);
}
