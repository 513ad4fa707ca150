// filewarden-watch: the operator's screen and keyboard of a door started with --operator PATH. It
// connects to that socket, shows the door's local screen on this terminal (code page 437 as UTF-8
// under a UTF-8 locale, as the door's own console shows it), sends each key as it is typed, and
// leaves on Ctrl-] without ending the call; it ends when the door ends.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/signals.h"
#include "tools/caller/caller_line.h"

namespace {

constexpr char leave_key = 0x1D;  // Ctrl-]: the operator leaves; never sent to the door
constexpr std::size_t read_size_bytes = 4096;
constexpr int usage_error_exit_code = 2;
constexpr int no_door_exit_code = 1;

constexpr std::string_view usage_text =
    "Usage: filewarden-watch PATH\n"
    "Shows the local screen of the door started with --operator PATH on this terminal and makes\n"
    "this keyboard its local keyboard: F1 to F3 are the operator's keys of the call. Ctrl-]\n"
    "leaves, and the call goes on; the program ends by itself when the door ends. One operator\n"
    "at a time: a second one who connects takes the screen over.\n";

// How the watch ended.
enum class WatchEnd { door_ended, operator_left, signal };

// A connection to the door's socket at path, or -1 with fault saying why.
int connect_to_door(const std::string& path, std::string& fault) {
    int fd = connect_unix(path, fault);
    if (fd < 0) fault += " (is a door running with --operator " + path + "?)";
    return fd;
}

// Sends every byte to the door; false when it takes no more.
bool send_all(int door, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = ::send(door, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Shows the door's screen and passes the keys until the door ends, the operator leaves or a
// signal comes.
WatchEnd watch(int door) {
    bool keyboard_open = true;
    std::string buffer(read_size_bytes, '\0');
    for (;;) {
        pollfd watched[3] = {{door, POLLIN, 0},
                             {keyboard_open ? STDIN_FILENO : -1, POLLIN, 0},
                             {end_signal_poll_fd(), POLLIN, 0}};
        if (::poll(watched, 3, -1) < 0 && errno != EINTR) return WatchEnd::door_ended;
        if (end_signal_pending()) return WatchEnd::signal;
        if (watched[0].revents != 0) {
            ssize_t got = ::read(door, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) return WatchEnd::door_ended;
            console_write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            console_flush();
        }
        if (keyboard_open && watched[1].revents != 0) {
            ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                keyboard_open = false;  // keys from a file or a pipe have ended; the screen goes on
                continue;
            }
            std::string_view keys(buffer.data(), static_cast<std::size_t>(got));
            std::size_t leave = keys.find(leave_key);
            // The door decodes the keys itself, Backspace and the escape sequences included.
            if (!send_all(door, keys.substr(0, leave))) return WatchEnd::door_ended;
            if (leave != std::string_view::npos) return WatchEnd::operator_left;
        }
    }
}

}  // namespace

// Connects, watches until the end, and leaves the terminal as it found it.
int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' ||
        (argv[1][0] == '-' && std::string_view(argv[1]) != "--help" &&
         std::string_view(argv[1]) != "-h")) {
        std::fputs(usage_text.data(), stderr);
        return usage_error_exit_code;
    }
    if (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fputs(usage_text.data(), stdout);
        return 0;
    }
    std::string fault;
    int door = connect_to_door(argv[1], fault);
    if (door < 0) {
        std::fprintf(stderr, "filewarden-watch: %s\n", fault.c_str());
        return no_door_exit_code;
    }
    signals_install();
    console_init();
    WatchEnd end;
    {
        // Raw input, so that every key reaches the door as typed (Ctrl-C is the key 3); the
        // terminal's mode comes back however the watch ends.
        KeyboardSession keyboard;
        end = watch(door);
    }
    ::close(door);
    // The door's colours, cursor and line wrap stay on this terminal until told otherwise.
    console_restore_screen();
    console_close();
    std::fputs(end == WatchEnd::door_ended      ? "\nfilewarden-watch: the door has ended\n"
               : end == WatchEnd::operator_left ? "\nfilewarden-watch: you left; the call goes on\n"
                                                : "\nfilewarden-watch: ended by a signal\n",
               stderr);
    return 0;
}
