// The real door run as a child process: its local console on one pseudo-terminal,
// the caller's line on a second one or on a UNIX socket, both sides captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// What stands behind the door's COM entry.
enum class CallerLine {
    none,     // no entry: the door finds no line of its own
    pty,      // COMn links to the slave of a pseudo-terminal the test holds the master of
    socket,   // COMn is a UNIX socket the test listens on
    given,    // the test set up COMn itself and hands over its connected end of the line
    outside,  // the test set up COMn itself and another program is the caller: left alone
    // The BBS's own ways (the test passes --line itself):
    stdio_pty,     // the door's standard input and output are a pty slave the test holds the
                   // master of (--line stdio)
    stdio_socket,  // the door's standard input and output are one end of a socket pair whose
                   // other end is the caller (--line stdio)
    inherited,     // one end of a socket pair is the door's descriptor inherited_line_fd
                   // (--line fd:5)
};

// The descriptor number a CallerLine::inherited line has in the door.
inline constexpr int inherited_line_fd = 5;

void PrintTo(CallerLine line, std::ostream* out);  // the kind's name, in test names

struct DoorOptions {
    std::filesystem::path board;    // the door's current directory, the BBS's exchange directory
    std::vector<std::string> args;  // the switches, one per argument
    // LANG and LC_ALL: "C" for code page 437 on the console, "C.UTF-8" to translate.
    std::string locale = "C";
    CallerLine line = CallerLine::none;
    std::string line_name = "COM1";  // the entry in the board directory (COM2 for P2)
    // CallerLine::given: the caller's end of the line, owned by the run from start_door on.
    int given_line = -1;
    // The console turns "\n" into CR LF, as a terminal's default output does.
    bool console_onlcr = true;
    int console_rows = 25;  // the console's size in cells, as the operator's terminal reports it
    int console_columns = 80;
    bool caller_reads = true;  // false: the caller never reads the line, as a stalled peer
    std::vector<int> ignored_signals = {};  // ignored when the door starts, as a BBS may leave them
    std::optional<std::uint64_t> file_size_limit = std::nullopt;  // bytes; RLIMIT_FSIZE of the door
    // The program to run; empty: the shipped door when real_pauses is set, else its test build,
    // which keeps the real clock but whose pauses return at once.
    std::filesystem::path program{};
    bool real_pauses = false;  // for the tests that measure a pause
    // Standard error a pipe of its own (read by error_bytes) instead of the console's terminal.
    bool errors_apart = false;
};

inline constexpr std::string_view shipped_program = FILEWARDEN_PROGRAM;
inline constexpr std::string_view instant_pause_program = FILEWARDEN_INSTANT_PAUSE_PROGRAM;
// The test build whose programs are stopped after 3 s instead of 300 s.
inline constexpr std::string_view short_program_limit_program =
    FILEWARDEN_SHORT_PROGRAM_LIMIT_PROGRAM;
inline constexpr std::string_view caller_program = FILEWARDEN_CALLER_PROGRAM;  // filewarden-caller
inline constexpr std::string_view watch_program = FILEWARDEN_WATCH_PROGRAM;    // filewarden-watch

// One run of the door; the destructor kills a child still running and releases everything.
struct DoorRun {
    DoorOptions options;
    pid_t pid = -1;
    int console_master = -1;  // the local console: keys in, the operator's screen out
    int console_slave = -1;   // the console's terminal as the door had it; held open to the end
    int line_master = -1;     // the caller's side of a pty line
    int line_slave = -1;     // held open so the line exists before the door opens it, until its end
    int listen_socket = -1;  // the listening COM socket
    int caller_socket = -1;  // the accepted connection of the door
    int wake_pipe[2] = {-1, -1};  // wakes the reader to hang up or stop
    int errors_read = -1;         // the test's end of standard error when it is apart
    std::optional<int> status;    // exit code, 128 + signal number when killed by one

    std::mutex mutex;
    std::condition_variable changed;
    std::string local;   // every byte the console master read
    std::string remote;  // every byte the caller's side read
    bool hang_up_requested = false;
    bool caller_gone = false;  // the caller's side is closed
    bool stop_reader = false;
    bool door_ended = false;     // the door has exited: the reader reads both sides to their end
    bool console_ended = false;  // the console gave its end: every byte of the door is read
    bool line_ended = false;     // the caller's side gave its end, or there is none
    std::thread reader;

    DoorRun() = default;
    ~DoorRun();
    DoorRun(const DoorRun&) = delete;
    DoorRun& operator=(const DoorRun&) = delete;
};

// Starts the door; throws std::runtime_error when the terminals or the child cannot be set up;
// never waits.
void start_door(DoorRun& run, DoorOptions options);

// Types keys on the local console; waits until written.
void send_local(DoorRun& run, std::string_view keys);
// The caller sends bytes; false when there is no line (waits up to 5 s for the door to connect).
bool send_remote(DoorRun& run, std::string_view bytes);
// The caller hangs up: the line's far end is closed; waits until it is.
void hang_up(DoorRun& run);

// True once the capture holds text at least `times` times; false when the timeout passes first.
bool wait_for_local(DoorRun& run, std::string_view text, std::chrono::milliseconds timeout = 10s,
                    int times = 1);
bool wait_for_remote(DoorRun& run, std::string_view text, std::chrono::milliseconds timeout = 10s,
                     int times = 1);

// The door's exit code (128 + signal when killed by one) once it ended and its output is read
// to its end; nullopt when it did not end in time, in which case it is killed.
std::optional<int> wait_exit(DoorRun& run, std::chrono::milliseconds timeout = 20s);

bool still_running(DoorRun& run);  // true while the door has not ended; never waits

// Success when the console echoes and reads whole lines again, as in its own mode before the door.
::testing::AssertionResult console_is_cooked(const DoorRun& run);

std::string local_bytes(DoorRun& run);   // a copy of the console capture so far
std::string remote_bytes(DoorRun& run);  // a copy of the caller's capture so far
// What the door wrote to standard error when it was apart; once the door has ended, waits for
// the pipe's end.
std::string error_bytes(DoorRun& run);

// Text with control bytes shown as \xNN, for failure messages.
std::string printable(std::string_view bytes);
