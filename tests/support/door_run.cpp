#include "tests/support/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int poll_interval_ms = 50;
// Written to the console's terminal once the door has exited: it comes through after the door's
// last byte, so the capture is complete when it arrives (it is not kept in the capture).
constexpr std::string_view console_end_marker = "[the test harness: end of the console]";
// Longest wait for the end of both sides once the door has exited (a program the door started
// may still hold one).
constexpr auto end_of_output_timeout = 5s;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Marks a descriptor close-on-exec, so the door inherits only its three standard ones.
void keep_from_child(int fd) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
}

// Closes a descriptor once and marks it closed.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Opens a pseudo-terminal pair of rows by columns cells.
void open_terminal(int& master, int& slave, int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) fail("openpty");
    keep_from_child(master);
    keep_from_child(slave);
}

// Writes every byte, waiting while the far side's buffer is full.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, poll_interval_ms);
                continue;
            }
            fail("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads what is waiting on fd into capture; false at its end (end of file, EIO, hang-up).
bool read_into(int fd, std::string& capture, std::mutex& mutex) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    std::lock_guard lock(mutex);
    capture.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Closes the caller's end of the line, as a modem that drops the call.
void close_caller_side(DoorRun& run) {
    std::lock_guard lock(run.mutex);
    close_fd(run.line_master);
    close_fd(run.caller_socket);
    close_fd(run.listen_socket);
    run.caller_gone = true;
}

// The reader thread: both captures, the accept of the door's connection, hang-ups, and once
// the door has exited, both sides read to their end.
void read_loop(DoorRun& run) {
    for (;;) {
        int line_fd = -1;
        int listen_fd = -1;
        bool console_open = false;
        bool line_open = false;
        bool door_ended = false;
        {
            std::lock_guard lock(run.mutex);
            if (run.stop_reader) return;
            line_fd = run.line_master >= 0 ? run.line_master : run.caller_socket;
            listen_fd = run.listen_socket;
            console_open = !run.console_ended;
            line_open = !run.line_ended;
            door_ended = run.door_ended;
        }
        std::vector<pollfd> fds;
        fds.push_back({run.wake_pipe[0], POLLIN, 0});
        if (console_open) fds.push_back({run.console_master, POLLIN, 0});
        // A caller who does not read starts reading once the door has exited, to the line's end.
        if (line_fd >= 0 && line_open && (run.options.caller_reads || door_ended))
            fds.push_back({line_fd, POLLIN, 0});
        if (listen_fd >= 0) fds.push_back({listen_fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), poll_interval_ms) < 0 && errno != EINTR) return;

        bool woken = false;
        bool accepted_now = false;
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == run.wake_pipe[0]) {
                char drain[64];
                while (read(run.wake_pipe[0], drain, sizeof drain) > 0) {
                }
                woken = true;
            } else if (p.fd == run.console_master) {
                bool open = read_into(p.fd, run.local, run.mutex);
                std::lock_guard lock(run.mutex);
                if (run.door_ended && run.local.ends_with(console_end_marker)) {
                    run.local.resize(run.local.size() - console_end_marker.size());
                    run.console_ended = true;
                }
                if (!open) run.console_ended = true;
            } else if (p.fd == line_fd) {
                if (!read_into(p.fd, run.remote, run.mutex)) {
                    std::lock_guard lock(run.mutex);
                    run.line_ended = true;
                }
            } else if (p.fd == listen_fd) {
                int accepted = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted >= 0) {
                    std::lock_guard lock(run.mutex);
                    run.caller_socket = accepted;
                    close_fd(run.listen_socket);
                    accepted_now = true;
                }
            }
        }
        if (door_ended && line_fd < 0 && !accepted_now) {
            // No line, a line the caller hung up, or a door that never connected: nothing more
            // can come from the caller's side.
            std::lock_guard lock(run.mutex);
            run.line_ended = true;
        }
        if (woken) {
            bool hang_up_now = false;
            {
                std::lock_guard lock(run.mutex);
                hang_up_now = run.hang_up_requested && !run.caller_gone;
            }
            if (hang_up_now) close_caller_side(run);
        }
        run.changed.notify_all();
    }
}

// Makes the reader thread look at the run's requests now.
void wake_reader(DoorRun& run) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(run.wake_pipe[1], &byte, 1);
}

// Puts the pty line in raw mode, so nothing is echoed before the door sets it up itself.
void make_raw(int fd) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) fail("tcgetattr");
    cfmakeraw(&mode);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) fail("tcsetattr");
}

// True for the lines the BBS hands the door as descriptors of its own.
bool handed_to_door(CallerLine line) {
    return line == CallerLine::stdio_pty || line == CallerLine::stdio_socket ||
           line == CallerLine::inherited;
}

// Makes a line the door gets as its descriptors; returns the door's end, which the child puts
// in place and the test closes once the child has it.
int set_up_handed_line(DoorRun& run) {
    if (run.options.line == CallerLine::stdio_pty) {
        // A terminal as a BBS's server makes it, in its own cooked mode: the door makes it raw.
        open_terminal(run.line_master, run.line_slave);
        return run.line_slave;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fail("socketpair");
    run.caller_socket = ends[1];
    return ends[0];
}

// Makes the COM entry of the board: a link to a pty line, a listening socket, or the given line.
void set_up_line(DoorRun& run) {
    if (run.options.line == CallerLine::outside || handed_to_door(run.options.line)) return;
    if (run.options.line == CallerLine::given) {
        run.caller_socket = run.options.given_line;
        keep_from_child(run.caller_socket);
        return;
    }
    std::filesystem::path entry = run.options.board / run.options.line_name;
    std::error_code ignored;
    std::filesystem::remove(entry, ignored);
    if (run.options.line == CallerLine::pty) {
        open_terminal(run.line_master, run.line_slave);
        make_raw(run.line_slave);
        std::filesystem::create_symlink(ptsname(run.line_master), entry);
    } else if (run.options.line == CallerLine::socket) {
        run.listen_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (run.listen_socket < 0) fail("socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = entry.string();
        if (path.size() >= sizeof address.sun_path)
            throw std::runtime_error("socket path too long: " + path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (bind(run.listen_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            fail("bind");
        if (listen(run.listen_socket, 1) != 0) fail("listen");
    }
}

// Counts the places where text begins in capture.
int occurrences(const std::string& capture, std::string_view text) {
    int count = 0;
    for (std::size_t at = capture.find(text); at != std::string::npos;
         at = capture.find(text, at + 1))
        ++count;
    return count;
}

// Waits until one capture holds the text often enough.
bool wait_for(DoorRun& run, std::string DoorRun::*capture, std::string_view text,
              std::chrono::milliseconds timeout, int times) {
    std::unique_lock lock(run.mutex);
    return run.changed.wait_for(lock, timeout,
                                [&] { return occurrences(run.*capture, text) >= times; });
}

// The exit code, or 128 + the signal that ended the child.
int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// Once the door has exited: marks the end of the console (the test keeps its terminal open, so
// it gives no end of its own) and closes the test's hold on a pty line, so that the reader gets
// both ends after the last byte the door wrote; waits for both.
void read_to_end(DoorRun& run) {
    bool first = false;
    {
        std::lock_guard lock(run.mutex);
        if (!run.door_ended) {
            run.door_ended = true;
            first = true;
            close_fd(run.line_slave);
        }
    }
    wake_reader(run);
    if (first) {
        if (run.console_slave >= 0) {
            write_all(run.console_slave, console_end_marker);
        } else {
            std::lock_guard lock(run.mutex);
            run.console_ended = true;
        }
    }
    std::unique_lock lock(run.mutex);
    run.changed.wait_for(lock, end_of_output_timeout,
                         [&] { return run.console_ended && run.line_ended; });
}

}  // namespace

// The kind of line by name, for the names of parameterised tests.
void PrintTo(CallerLine line, std::ostream* out) {
    *out << (line == CallerLine::none           ? "no line"
             : line == CallerLine::pty          ? "pty"
             : line == CallerLine::socket       ? "socket"
             : line == CallerLine::given        ? "given"
             : line == CallerLine::outside      ? "outside"
             : line == CallerLine::stdio_pty    ? "stdio pty"
             : line == CallerLine::stdio_socket ? "stdio socket"
                                                : "inherited");
}

// Sets up the terminals and the line, then starts the door as the session leader of its console.
void start_door(DoorRun& run, DoorOptions options) {
    run.options = std::move(options);
    if (run.options.program.empty())
        run.options.program = run.options.real_pauses ? shipped_program : instant_pause_program;
    if (pipe2(run.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe2");
    open_terminal(run.console_master, run.console_slave, run.options.console_rows,
                  run.options.console_columns);
    if (!run.options.console_onlcr) {
        termios mode{};
        if (tcgetattr(run.console_slave, &mode) != 0) fail("tcgetattr");
        mode.c_oflag &= static_cast<tcflag_t>(~ONLCR);
        if (tcsetattr(run.console_slave, TCSANOW, &mode) != 0) fail("tcsetattr");
    }
    set_up_line(run);
    int door_line = handed_to_door(run.options.line) ? set_up_handed_line(run) : -1;
    bool line_on_stdio =
        run.options.line == CallerLine::stdio_pty || run.options.line == CallerLine::stdio_socket;
    int errors_write = -1;
    if (run.options.errors_apart) {
        int errors[2];
        if (pipe2(errors, O_CLOEXEC) != 0) fail("pipe2");
        run.errors_read = errors[0];
        errors_write = errors[1];
    }

    // Everything the child needs is built before fork: between fork and exec it may only make
    // system calls.
    std::string program = run.options.program.string();
    std::vector<std::string> words{program};
    words.insert(words.end(), run.options.args.begin(), run.options.args.end());
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment{
        "LANG=" + run.options.locale, "LC_ALL=" + run.options.locale, "TERM=xterm",
        std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string board = run.options.board.string();
    int console = run.console_slave;
    std::vector<int> ignored = run.options.ignored_signals;
    std::optional<rlimit> size_limit;
    if (run.options.file_size_limit) {
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) fail("getrlimit");
        limit.rlim_cur = static_cast<rlim_t>(*run.options.file_size_limit);
        size_limit = limit;
    }

    pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        setsid();
        ioctl(console, TIOCSCTTY, 0);
        dup2(line_on_stdio ? door_line : console, 0);
        dup2(line_on_stdio ? door_line : console, 1);
        dup2(errors_write >= 0 ? errors_write : console, 2);
        if (run.options.line == CallerLine::inherited) {
            // dup2 onto itself keeps close-on-exec; the line must reach the door.
            if (door_line == inherited_line_fd)
                fcntl(door_line, F_SETFD, 0);
            else
                dup2(door_line, inherited_line_fd);
        }
        if (chdir(board.c_str()) != 0) _exit(126);
        for (int signal_number : ignored) signal(signal_number, SIG_IGN);
        if (size_limit && setrlimit(RLIMIT_FSIZE, &*size_limit) != 0) _exit(125);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    run.pid = child;
    close_fd(errors_write);
    // The pty's slave stays held until the door ends; a socket's end is the door's alone.
    if (door_line >= 0 && door_line != run.line_slave) close_fd(door_line);
    run.reader = std::thread(read_loop, std::ref(run));
}

// Kills a door still running, stops the reader and closes every descriptor.
DoorRun::~DoorRun() {
    if (pid > 0 && !status) {
        kill(pid, SIGKILL);
        int ignored = 0;
        waitpid(pid, &ignored, 0);
    }
    if (reader.joinable()) {
        {
            std::lock_guard lock(mutex);
            stop_reader = true;
        }
        wake_reader(*this);
        reader.join();
    }
    close_fd(console_master);
    close_fd(console_slave);
    close_fd(line_master);
    close_fd(line_slave);
    close_fd(listen_socket);
    close_fd(caller_socket);
    close_fd(wake_pipe[0]);
    close_fd(wake_pipe[1]);
    close_fd(errors_read);
}

// Keys typed on the operator's keyboard.
void send_local(DoorRun& run, std::string_view keys) {
    write_all(run.console_master, keys);
}

// Bytes the caller sends, once the door holds its end of the line.
bool send_remote(DoorRun& run, std::string_view bytes) {
    std::unique_lock lock(run.mutex);
    run.changed.wait_for(lock, 5s, [&] {
        return run.caller_gone || run.line_master >= 0 || run.caller_socket >= 0;
    });
    int fd = run.line_master >= 0 ? run.line_master : run.caller_socket;
    lock.unlock();  // the reader must go on taking the door's output while this waits to write
    if (fd < 0) return false;
    write_all(fd, bytes);
    return true;
}

// Has the reader close the caller's end and waits until it did.
void hang_up(DoorRun& run) {
    {
        std::lock_guard lock(run.mutex);
        run.hang_up_requested = true;
    }
    wake_reader(run);
    std::unique_lock lock(run.mutex);
    run.changed.wait_for(lock, 5s, [&] { return run.caller_gone; });
}

// Waits for text on the operator's screen.
bool wait_for_local(DoorRun& run, std::string_view text, std::chrono::milliseconds timeout,
                    int times) {
    return wait_for(run, &DoorRun::local, text, timeout, times);
}

// Waits for text on the caller's line.
bool wait_for_remote(DoorRun& run, std::string_view text, std::chrono::milliseconds timeout,
                     int times) {
    return wait_for(run, &DoorRun::remote, text, timeout, times);
}

// Waits for the door to end, killing it at the deadline, then reads its output to the end.
std::optional<int> wait_exit(DoorRun& run, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool killed = false;
    while (!run.status) {
        int wait_status = 0;
        pid_t ended = waitpid(run.pid, &wait_status, WNOHANG);
        if (ended == run.pid) {
            run.status = status_of(wait_status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &wait_status, 0);
            run.status = status_of(wait_status);
            killed = true;
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    read_to_end(run);
    if (killed) return std::nullopt;
    return run.status;
}

// Asks without waiting whether the door has ended, keeping its status when it has.
bool still_running(DoorRun& run) {
    if (run.status) return false;
    int wait_status = 0;
    if (waitpid(run.pid, &wait_status, WNOHANG) != run.pid) return true;
    run.status = status_of(wait_status);
    return false;
}

// Reads the console's local modes now.
::testing::AssertionResult console_is_cooked(const DoorRun& run) {
    termios mode{};
    if (tcgetattr(run.console_slave, &mode) != 0)
        return ::testing::AssertionFailure()
               << "the console's mode unreadable: " << std::strerror(errno);
    constexpr tcflag_t cooked = ECHO | ICANON;
    if ((mode.c_lflag & cooked) == cooked) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the console's local modes are 0x" << std::hex << mode.c_lflag << ", without "
           << ((mode.c_lflag & ECHO) == 0 ? "ECHO " : "")
           << ((mode.c_lflag & ICANON) == 0 ? "ICANON" : "");
}

// The operator's screen as bytes so far.
std::string local_bytes(DoorRun& run) {
    std::lock_guard lock(run.mutex);
    return run.local;
}

// The caller's bytes so far.
std::string remote_bytes(DoorRun& run) {
    std::lock_guard lock(run.mutex);
    return run.remote;
}

// Standard error read to the end of its pipe, which comes when the door and its children end.
std::string error_bytes(DoorRun& run) {
    std::string bytes;
    if (run.errors_read < 0) return bytes;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(run.errors_read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Control and high bytes as \xNN, so a capture can be read in a failure message.
std::string printable(std::string_view bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        }
    }
    return shown;
}
