// Programs started directly, without a shell, each in a process group of its own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// How a program's run ended.
enum class ProgramEnd {
    not_started,  // not on PATH, or it cannot be run
    exited,       // it ended by itself with exit_status
    killed,       // a signal of its own ended it
    over_time,    // it was still running at program_time_limit and was stopped
    stopped,      // a termination signal came for the door while it ran, and it was stopped
};

struct ProgramResult {
    ProgramEnd end = ProgramEnd::not_started;
    int exit_status = 0;  // its exit status when it exited
};

// Runs a program found along PATH with the arguments, sharing the local screen and nothing else
// (input from /dev/null, every signal at its default, none blocked), in a process group of its
// own; waits for its end. One that outlives program_time_limit, or that runs when a termination
// signal comes for the door (or has already come), is stopped: its group gets SIGTERM and, 5 s
// later, SIGKILL. A door that is already ending starts none.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args);

// program_time_limit.cpp: how long a program may run before it is stopped, 300 s. Kept in a file
// of its own, so that a test build of the door can link a shorter one in its place (a link-time
// seam).
std::chrono::milliseconds program_time_limit();

// The host path of a file for a program's command line, "./" before a relative one
std::string program_path_arg(std::string_view dos_path);
