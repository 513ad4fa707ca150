// A program started on one TCP connection to a port of its own on 127.0.0.1, by the tests'
// own launcher (accept_one): a server as inetd starts it, or the door as a BBS that hands it
// the caller's socket. The launcher runs under a pseudo-terminal of its own, which stays the
// program's standard error (a server's messages) or its whole console (the door's local screen).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_run.h"

inline constexpr std::string_view accept_one_program = FILEWARDEN_ACCEPT_ONE_PROGRAM;

struct LoopbackLaunch {
    DoorRun run;   // the launcher, then the program in its place, in a process group of its own
    int port = 0;  // where it accepts the connection
    LoopbackLaunch() = default;
    ~LoopbackLaunch();  // kills the program's whole process group
    LoopbackLaunch(const LoopbackLaunch&) = delete;
    LoopbackLaunch& operator=(const LoopbackLaunch&) = delete;
};

// Starts the launcher in dir with the connection placed as given ("--stdio" or "--fd=N") and
// the program with its arguments, and waits until it listens (up to 10 s); empty on success,
// else what failed.
std::string start_loopback_launch(LoopbackLaunch& launch, const std::filesystem::path& dir,
                                  const std::string& placement,
                                  const std::vector<std::string>& program_and_args);
