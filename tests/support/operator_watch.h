// The operator's own program, filewarden-watch, on a pseudo-terminal of 80 x 25 under a UTF-8
// locale that the test holds and reads as the operator's screen.
#pragma once

#include <filesystem>

#include "tests/support/door_run.h"

// Starts filewarden-watch in home on the door's operator socket; never waits.
void start_watch(DoorRun& watch, const std::filesystem::path& home,
                 const std::filesystem::path& socket);
