// A program that never ends by itself, for the tests of how the door stops one: a shell script
// that starts a child which ignores SIGTERM, notes every SIGTERM it gets itself, and sleeps on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct StuckProgram {
    std::filesystem::path script;   // the program, executable
    std::filesystem::path pids;     // "PID CHILD" once it has started its child
    std::filesystem::path signals;  // a line "TERM" for each SIGTERM it got
    // Writes NAME into the folder; it says "NAME is testing ARG" (ARG its second argument) on its
    // output once it has started its child, after running the shell command first_step (empty:
    // none).
    StuckProgram(const std::filesystem::path& folder, const std::string& name,
                 std::string_view first_step = "");
    ~StuckProgram();  // kills whatever of it is still running
    StuckProgram(const StuckProgram&) = delete;
    StuckProgram& operator=(const StuckProgram&) = delete;

    std::vector<pid_t> processes() const;  // the program's and its child's ids; none before it ran
    std::string signals_noted() const;     // what it noted, "" when nothing
};

// True once the process has ended (gone, or a zombie nobody reaps), waiting up to two seconds for
// a process that a SIGKILL has just reached.
bool process_ended(pid_t pid);
