// The operator's socket: listened on, one operator at a time, given the screen so far and live.
#include "host/console_operator.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/console_replay.h"

namespace {

constexpr mode_t owner_only_umask = 0177;  // a socket bound under it has mode 0600
constexpr int waiting_operators = 4;       // connections the kernel holds until accepted
// What a newly connected operator's terminal is set to first, whatever it showed before: the
// normal screen, default attributes, the console's own modes, and a clear screen. The record of
// the screen follows.
constexpr std::string_view fresh_screen_start = "\x1b[?1049l\x1b[0m";
constexpr std::string_view fresh_screen_clear = "\x1b[H\x1b[2J";

int listener = -1;         // the listening socket, or -1; console_listen_for_operator
int connection = -1;       // the operator's connection, or -1; operator_accept
bool out_of_step = false;  // the operator lost bytes: the next send is the whole screen again
std::string socket_path;   // where the socket was made
dev_t socket_device = 0;   // the socket file the door made, so only that one is removed
ino_t socket_inode = 0;

// The address of a UNIX-domain socket at path; false when the path does not fit in one.
bool address_of(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Closes the operator's connection; the keyboard has nothing left to read.
void drop_operator() {
    if (connection < 0) return;
    ::close(connection);
    connection = -1;
    out_of_step = false;
    keyboard_read_from(-1);
}

// Offers bytes to the operator without waiting; true when the socket took them all. A socket
// that refuses them for good (the operator has gone) ends the connection.
bool offer(std::string_view bytes) {
    ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        drop_operator();
        return false;
    }
    return sent == static_cast<ssize_t>(bytes.size());
}

// True when the operator's socket has room again; never waits.
bool operator_has_room() {
    pollfd out{connection, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

// The whole screen, from a fresh terminal: it puts right whatever the operator lost.
void send_whole_screen() {
    std::string screen(fresh_screen_start);
    screen += console_opening();
    screen += fresh_screen_clear;
    screen += replay_bytes();
    bool whole = offer(screen);
    out_of_step = connection >= 0 && !whole;
}

}  // namespace

// Looks at the path without following a link: a link is another file, not the socket.
bool operator_path_usable(const std::string& path) {
    sockaddr_un address{};
    if (!address_of(path, address)) return false;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0) return S_ISSOCK(entry.st_mode);
    if (errno != ENOENT) return false;
    std::filesystem::path directory = std::filesystem::path(path).parent_path();
    if (directory.empty()) directory = ".";
    struct stat folder {};
    return ::stat(directory.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
}

// The socket is bound under a umask that leaves it to its owner alone, so that it is never
// there with wider rights, not even for a moment.
bool console_listen_for_operator(const std::string& path) {
    sockaddr_un address{};
    if (listener >= 0 || !operator_path_usable(path) || !address_of(path, address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // A socket at the path is one a door left behind when it was killed.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0 && S_ISSOCK(entry.st_mode)) ::unlink(path.c_str());
    mode_t saved_umask = ::umask(owner_only_umask);
    bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(saved_umask);
    if (!bound || ::listen(fd, waiting_operators) != 0 || ::lstat(path.c_str(), &entry) != 0) {
        if (bound) ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    listener = fd;
    socket_path = path;
    socket_device = entry.st_dev;
    socket_inode = entry.st_ino;
    replay_reset();
    console_place(ScreenPlace::operator_socket);
    keyboard_read_from(-1);
    return true;
}

void console_show_nowhere() {
    console_place(ScreenPlace::nowhere);
    keyboard_read_from(-1);
}

void console_show_on_terminal() {
    console_place(ScreenPlace::terminal);
    keyboard_read_from(STDIN_FILENO);
}

// The operator gets the last bytes of the screen first; the socket file goes only when it is
// still the one this door made.
void console_stop_listening() {
    if (listener < 0) return;
    console_flush();
    drop_operator();
    ::close(listener);
    listener = -1;
    struct stat entry {};
    if (::lstat(socket_path.c_str(), &entry) == 0 && entry.st_dev == socket_device &&
        entry.st_ino == socket_inode) {
        ::unlink(socket_path.c_str());
    }
    socket_path.clear();
    replay_reset();
    console_show_nowhere();
}

int watch_for_operator(pollfd* watched, nfds_t& count) {
    if (listener < 0) return -1;
    watched[count] = pollfd{listener, POLLIN, 0};
    return static_cast<int>(count++);
}

// Of several operators connecting at once the last one stays.
void take_connecting_operator(const pollfd* watched, int place) {
    if (place < 0 || watched[place].revents == 0 || listener < 0) return;
    int fresh = -1;
    for (int next;
         (next = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        if (fresh >= 0) ::close(fresh);
        fresh = next;
    }
    if (fresh < 0) return;
    // A socket that could not take a whole screen at once would never get it whole again once
    // it had lost bytes: it is given room for the screen twice over, where the host allows it.
    int room = static_cast<int>(2 * replay_limit_bytes);
    ::setsockopt(fresh, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    // What is queued belongs to the screen the operator before saw; the record then holds all.
    console_flush();
    drop_operator();
    connection = fresh;
    keyboard_read_from(connection);
    send_whole_screen();
}

// The record always takes the bytes, so that an operator who connects later sees them.
void operator_screen_show(std::string_view bytes) {
    replay_record(bytes);
    if (connection < 0) return;
    if (out_of_step) {
        // An operator who has not read since is not offered the whole screen again and again.
        if (operator_has_room()) send_whole_screen();
    } else if (!offer(bytes)) {
        out_of_step = connection >= 0;
    }
}

void operator_left() {
    drop_operator();
}
