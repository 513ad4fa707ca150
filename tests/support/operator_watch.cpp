#include "tests/support/operator_watch.h"

// The operator's terminal translates code page 437 by the locale rule, as the console does.
void start_watch(DoorRun& watch, const std::filesystem::path& home,
                 const std::filesystem::path& socket) {
    start_door(watch, {.board = home,
                       .args = {socket.string()},
                       .locale = "C.UTF-8",
                       .line = CallerLine::outside,
                       .program = watch_program});
}
