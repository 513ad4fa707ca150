// A call through real servers and clients, one of the three ways a BBS on Linux reaches the
// door's caller: Debian's telnet server running the door on its pseudo-terminal with the
// telnet client as the caller; Debian's SSH server with the door as the caller key's forced
// command and the ssh client as the caller; the tests' own launcher handing the door the
// accepted socket as DOOR32.SYS names it, with the telnet client as the caller. Each starts
// the door with its README door entry.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/door_run.h"
#include "tests/support/loopback_launch.h"
#include "tests/support/screen.h"
#include "tests/support/ssh_server.h"
#include "tests/support/temp_dir.h"

enum class ServedWay {
    telnet_server,  // inetutils-telnetd, the door on its terminal: --line stdio
    ssh_server,     // sshd, the door on its terminal for a UTF-8 caller: --line stdio --caller-utf8
    door32_socket,  // the launcher, the raw telnet socket at a descriptor: --line fd:5 --telnet
};

void PrintTo(ServedWay way, std::ostream* out);  // the way's name, in test names

struct ServedCallOptions {
    std::vector<std::string> job;  // the job's switches in place of the entry's S; none: S
    bool with_operator = false;    // the operator's option and socket added to the entry
};

struct ServedCall {
    ServedWay way = ServedWay::telnet_server;
    TempDir dir;
    std::filesystem::path board;          // the exchange directory, dir/board, the door's directory
    std::filesystem::path home;           // where the caller's client runs, dir/caller
    LoopbackLaunch launch;                // the telnet server, or the launcher as the BBS
    SshServer ssh;                        // the SSH server
    DoorRun caller;                       // the caller's client on its terminal
    std::vector<std::string> door_words;  // the door's command line as started
    pid_t door = -1;                      // the door's process once the caller is connected
    bool door_ended = false;

    ServedCall();
    ~ServedCall();  // kills a door still running, then every server and client
    ServedCall(const ServedCall&) = delete;
    ServedCall& operator=(const ServedCall&) = delete;
};

// Why the way cannot run on this machine (a server or client not installed, sshd without
// root); empty when it can.
std::string served_way_unavailable(ServedWay way);

// The door entry of the way, as the README gives it.
std::string_view served_door_entry(ServedWay way);

// Starts the server and the caller's client for a board already written into call.board, and
// waits until the door runs; empty on success, else what failed.
std::string start_served_call(ServedCall& call, ServedWay way, const ServedCallOptions& options);

// How the caller's terminal takes the bytes: UTF-8 under SSH, code page 437 otherwise.
ScreenBytes caller_screen_bytes(const ServedCall& call);

// True once the door has ended; waits up to the timeout.
bool wait_door_end(ServedCall& call, std::chrono::milliseconds timeout = 20s);

// True while the door has not ended; never waits.
bool door_still_running(ServedCall& call);

// The door's exit code as the BBS recorded it after the door's end (up to 5 s later); nullopt
// when it recorded none, as a BBS that the caller's hang-up ended.
std::optional<int> door_exit_status(ServedCall& call);
