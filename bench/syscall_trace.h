// The door's system calls as strace -ttt -s 65536 writes them, counted for the bench: those of
// the first screen on the caller's line and on the console, and those of an idle wait.
#pragma once

#include <chrono>
#include <string_view>

struct TraceFigures {
    int line_calls = 0;            // calls on the caller's line while the first screen is drawn
    int line_writes = 0;           // of them, writes (and sends)
    long line_bytes = 0;           // the bytes those writes took
    int line_one_byte_writes = 0;  // of those writes, the ones of a single byte
    int line_carrier_checks = 0;   // of them, polls of the line and reads of its modem lines
    int console_writes = 0;        // writes to standard output and error for the first screen
    int console_calls = 0;  // every call on standard output and error (writes, the size asked)
    double idle_calls_per_second = 0;  // every call made in the idle window, a second
};

// Counts a trace: the first screen ends at the first wait for a key (a poll of standard input
// that may sleep); the idle window begins half a second later and lasts `window`. The line's
// setup (its open and mode) is not part of the screen. The line is the descriptor the door opened
// its COM entry on, or `line_fd` where the BBS handed it the line (standard output for
// --line stdio), whose calls then are not the console's.
TraceFigures read_trace(std::string_view trace, std::chrono::seconds window, int line_fd = -1);
