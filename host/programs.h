// Programs started directly, without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ProgramResult {
    bool started = false;  // false when the program is not on PATH or cannot be run
    bool killed = false;   // true when a signal ended it
    int exit_status = 0;   // its exit status when it ended normally
};

// Runs a program found along PATH with the arguments, sharing the local screen and nothing else
// (input from /dev/null, every signal at its default, none blocked); waits for it to end.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args);

std::string program_path_arg(
    std::string_view dos_path);  // the host path of a file for a program's command line, "./"
                                 // before a relative one
