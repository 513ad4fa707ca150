// Programs the door starts (the archivers), each in a process group of its own, and stopped.
#include "host/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "host/console.h"
#include "host/console_operator.h"
#include "host/dos_paths.h"
#include "host/signals.h"

extern char** environ;

namespace {

constexpr auto stop_grace = std::chrono::seconds(5);  // from SIGTERM to SIGKILL
constexpr auto look_again_without_process_fd =
    std::chrono::milliseconds(50);  // how often a wait without a process descriptor looks
constexpr std::size_t output_read_bytes = 4096;  // the most of a program's output read at once
// Reads of a program's output in one look, so that one that writes without end still leaves
// the wait free to look at the clock and the signals.
constexpr int output_reads_per_look = 16;

// What a started program inherits besides the local screen: every signal at its default
// action and none blocked (the door may ignore or block some while it runs), and the end of
// its input in place of the operator's keyboard.
struct CleanStart {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool ready = false;

    CleanStart() {
        if (posix_spawnattr_init(&attributes) != 0) return;
        if (posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attributes);
            return;
        }
        sigset_t every_signal;
        sigset_t no_signal;
        sigfillset(&every_signal);
        // These two are always at their default; some systems refuse to be asked to set them.
        sigdelset(&every_signal, SIGKILL);
        sigdelset(&every_signal, SIGSTOP);
        sigemptyset(&no_signal);
        // A group of its own (its process id as the group's), so that the program and everything
        // it starts can be stopped together.
        ready =
            posix_spawnattr_setsigdefault(&attributes, &every_signal) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &no_signal) == 0 &&
            posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
            posix_spawnattr_setflags(
                &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETPGROUP)) == 0 &&
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    }
    ~CleanStart() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    CleanStart(const CleanStart&) = delete;
    CleanStart& operator=(const CleanStart&) = delete;
};

// The descriptor of a started program's process, closed at the end of the wait.
struct ProcessFd {
    int fd = -1;
    ~ProcessFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Where a program's output goes when the local screen is not standard output: a pipe whose bytes
// the door shows on the local screen (the operator's), or /dev/null where it is shown nowhere.
// The caller, who may have standard output, never gets them.
struct ProgramOutput {
    int from_program = -1;  // the door's end of the pipe, or -1 once the program has closed it
    int to_program = -1;    // the program's end, closed in the door once the program has it

    ProgramOutput() = default;
    ~ProgramOutput() {
        close_fd(from_program);
        close_fd(to_program);
    }
    ProgramOutput(const ProgramOutput&) = delete;
    ProgramOutput& operator=(const ProgramOutput&) = delete;

    // Sets the program's standard output and error as the local screen's place asks; false when
    // that cannot be done.
    bool prepare(posix_spawn_file_actions_t& actions) {
        if (console_placed() == ScreenPlace::terminal) return true;
        int ends[2];
        // Where no pipe can be had (the door out of descriptors), the program still runs, its
        // output lost: an upload is never let through untested for want of a screen.
        if (console_placed() == ScreenPlace::nowhere || ::pipe2(ends, O_CLOEXEC) != 0) {
            return posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                                    0) == 0 &&
                   posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0;
        }
        from_program = ends[0];
        to_program = ends[1];
        return ::fcntl(from_program, F_SETFL, O_NONBLOCK) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, to_program, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, to_program, STDERR_FILENO) == 0;
    }

    // The program holds its end now: the pipe ends when the program and its children close it.
    void started() { close_fd(to_program); }

    // Shows what the program has written so far; never waits.
    void show_what_came() {
        std::array<char, output_read_bytes> bytes;
        for (int reads = 0; reads < output_reads_per_look && from_program >= 0; ++reads) {
            ssize_t got = ::read(from_program, bytes.data(), bytes.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (got <= 0) {
                close_fd(from_program);
                break;
            }
            console_write(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
            // The operator sees the program's lines as it writes them, as on a terminal.
            console_flush();
        }
    }

    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

#ifdef SYS_pidfd_open
// A descriptor that becomes readable when the program has ended (close-on-exec, as every
// descriptor of the door), or -1 where the kernel has none.
int open_process_fd(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}
#else
// A host without process descriptors: the wait looks at the program now and then instead.
int open_process_fd(pid_t) {
    return -1;
}
#endif

// True once the program has ended; it is left unreaped, so that its process group cannot be
// taken by another before the door has done with it.
bool has_ended(pid_t child) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // Nothing left to wait for: reaped already (an ignored SIGCHLD), or never the door's.
        return errno != EINTR;
    }
    return info.si_pid == child;
}

// Waits until the program has ended, for at most the time given, and, when watch_signal is set,
// until a termination signal for the door is pending; true when it has ended. Meanwhile its
// output is shown, and an operator who connects is taken.
bool wait_for_end(pid_t child, int process_fd, std::chrono::milliseconds longest, bool watch_signal,
                  ProgramOutput& output) {
    auto deadline = std::chrono::steady_clock::now() + longest;
    for (;;) {
        output.show_what_came();
        if (has_ended(child)) {
            // What it wrote last, unless a child of its own keeps the pipe open and writing.
            output.show_what_came();
            return true;
        }
        if (watch_signal && end_signal_pending()) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Without a process descriptor nothing wakes the wait when the program ends.
        if (process_fd < 0) left = std::min(left, look_again_without_process_fd);
        pollfd watched[4]{};
        nfds_t count = 0;
        if (process_fd >= 0) watched[count++] = pollfd{process_fd, POLLIN, 0};
        if (watch_signal && end_signal_poll_fd() >= 0) {
            watched[count++] = pollfd{end_signal_poll_fd(), POLLIN, 0};
        }
        if (output.from_program >= 0) watched[count++] = pollfd{output.from_program, POLLIN, 0};
        int operator_place = watch_for_operator(watched, count);
        // A signal without the door's wake-up pipe still ends the poll early (EINTR).
        if (::poll(watched, count, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000))) >
            0)
            take_connecting_operator(watched, operator_place);
    }
}

// Stops a program and whatever it started in its group: SIGTERM to let it clean up, SIGKILL
// once it has had its grace or has ended, so that nothing of it is left running.
void stop_group(pid_t child, int process_fd, ProgramOutput& output) {
    ::kill(-child, SIGTERM);
    // A program that job control has stopped (its group is not the terminal's foreground) takes
    // its SIGTERM only once it runs again.
    ::kill(-child, SIGCONT);
    wait_for_end(child, process_fd, stop_grace, false, output);
    ::kill(-child, SIGKILL);
}

}  // namespace

// Starts a program along PATH without a shell, on a clean start that shares only the local
// screen, and waits until it has ended or has been stopped.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(name);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProgramResult result;
    // A door that is ending would stop the program at once: it is not started at all.
    if (end_signal_pending()) {
        result.end = ProgramEnd::stopped;
        return result;
    }
    CleanStart start;
    // A program that could only be started with the door's own signals and keyboard, or with
    // the caller's line for its output, is not started at all.
    ProgramOutput output;
    if (!start.ready || !output.prepare(start.actions)) return result;
    pid_t child = 0;
    // What the door showed is on the screen before the program writes its own lines there.
    console_flush();
    // posix_spawnp reports a program that is not found or cannot be executed as an error.
    if (posix_spawnp(&child, name.c_str(), &start.actions, &start.attributes, argv.data(),
                     environ) != 0) {
        return result;
    }
    output.started();
    ProcessFd process{open_process_fd(child)};
    result.end = ProgramEnd::exited;
    if (!wait_for_end(child, process.fd, program_time_limit(), true, output)) {
        result.end = end_signal_pending() ? ProgramEnd::stopped : ProgramEnd::over_time;
        stop_group(child, process.fd, output);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // Reaped by someone else (an ignored SIGCHLD): its status is lost, and it counts as
        // having exited with 0.
        if (errno != EINTR) return result;
    }
    if (result.end != ProgramEnd::exited) return result;
    if (WIFSIGNALED(status)) {
        result.end = ProgramEnd::killed;
    } else if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

// The host path of a file as a program's argument: "./" keeps a relative name that begins
// with "-" from being taken for a switch.
std::string program_path_arg(std::string_view dos_path) {
    std::string path = host_path(dos_path);
    if (!path.empty() && path.front() == '/') return path;
    return "./" + path;
}
