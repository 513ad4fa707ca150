// The caller's line: a terminal, a pseudo-terminal or a socket; its carrier, sends and bytes.
#include "host/line_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/dos_paths.h"

namespace {

enum class LineKind {
    none,
    modem,     // a serial device with modem lines: the carrier is its DCD line
    terminal,  // a terminal without modem lines (a pseudo-terminal): the carrier is the other end
               // being open
    socket,    // a UNIX-domain stream socket: the carrier is the peer not having closed
};

int line_fd = -1;                     // the open line, or -1; line_open
LineKind line_kind = LineKind::none;  // what line_fd is; line_open
bool mode_saved = false;              // true when saved_mode holds the device's own mode; line_open
termios saved_mode{};                 // the device's mode before line_open
bool hung_up = false;  // true once the caller is known gone; latched until line_close

constexpr std::size_t receive_buffer_bytes = 4096;          // the most one read takes from the line
std::array<std::uint8_t, receive_buffer_bytes> received{};  // the bytes of the last read
std::size_t received_next = 0;  // the first byte of received not yet taken; receive_byte
std::size_t received_end = 0;   // just past the last byte of the last read; fill_received

// The standard line speed for a baud rate, or nothing for a speed termios does not name.
std::optional<speed_t> line_speed(std::int32_t baud) {
    switch (baud) {
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return std::nullopt;
    }
}

// The host path of the port's entry: the current directory's COM<port+1>, in any case. There is
// no other place to look: a device of the machine (its own serial console) is never the caller.
std::string device_path(int port) {
    return host_path("COM" + std::to_string(port + 1));
}

// Connects to the BBS's socket for the line; -1 when it cannot.
int open_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Puts an open terminal device in the line's mode: raw 8N1, the speed, XON/XOFF, queues flushed.
bool set_up_terminal(int fd, std::int32_t baud) {
    if (::tcgetattr(fd, &saved_mode) != 0) return false;
    mode_saved = true;
    termios mode = saved_mode;
    ::cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    mode.c_iflag |= IXON | IXOFF;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXANY);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (std::optional<speed_t> speed = line_speed(baud)) ::cfsetspeed(&mode, *speed);
    if (::tcsetattr(fd, TCSANOW, &mode) != 0) return false;
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

// Marks the caller gone for the rest of the call.
void lose_carrier() {
    hung_up = true;
}

// True while bytes of the last read wait to be taken.
bool bytes_held() {
    return received_next < received_end;
}

// Looks without waiting whether the other end of a pseudo-terminal or socket has gone.
void check_other_end() {
    // Bytes still held came through an open line; a hang-up behind them shows at the next read,
    // or at the next write to the line, so a flood of bytes costs no look per byte.
    if (bytes_held()) return;
    pollfd line{line_fd, POLLIN, 0};
    if (::poll(&line, 1, 0) <= 0) return;
    if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        lose_carrier();
    } else if (line_kind == LineKind::socket && (line.revents & POLLIN)) {
        // A readable socket with nothing to read is a peer that has closed its side.
        std::uint8_t byte = 0;
        if (::recv(line_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) lose_carrier();
    }
}

// Takes whatever waits on the line in one read, without waiting; nothing when no byte is there
// or the caller has gone.
void fill_received() {
    received_next = 0;
    received_end = 0;
    ssize_t got = ::read(line_fd, received.data(), received.size());
    if (got > 0) {
        received_end = static_cast<std::size_t>(got);
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        lose_carrier();
    }
}

}  // namespace

// Opens the port's device and sets it up for the call.
bool line_open(int port, std::int32_t baud) {
    line_close();
    std::string path = device_path(port);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    if (S_ISSOCK(info.st_mode)) {
        line_fd = open_socket(path);
        if (line_fd < 0) return false;
        line_kind = LineKind::socket;
        return true;
    }
    if (!S_ISCHR(info.st_mode)) return false;
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!::isatty(fd) || !set_up_terminal(fd, baud)) {
        if (mode_saved) ::tcsetattr(fd, TCSANOW, &saved_mode);
        mode_saved = false;
        ::close(fd);
        return false;
    }
    line_fd = fd;
    int modem_lines = 0;
    if (::ioctl(fd, TIOCMGET, &modem_lines) == 0) {
        line_kind = LineKind::modem;
        int dtr = TIOCM_DTR;
        ::ioctl(fd, TIOCMBIS, &dtr);
    } else {
        line_kind = LineKind::terminal;
    }
    return true;
}

void line_close() {
    if (line_fd < 0) return;
    // What a gone or stalled caller never took is dropped, so the close does not wait for it.
    if (hung_up && line_kind != LineKind::socket) ::tcflush(line_fd, TCOFLUSH);
    if (mode_saved) ::tcsetattr(line_fd, TCSANOW, &saved_mode);
    ::close(line_fd);
    line_fd = -1;
    line_kind = LineKind::none;
    mode_saved = false;
    hung_up = false;
    received_next = received_end = 0;
}

bool line_open_stdio() {
    return false;
}

bool line_open_fd(int) {
    return false;
}

bool line_fd_is_line(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return false;
    return S_ISSOCK(info.st_mode) || ::isatty(fd);
}

void line_set_coding(bool, bool) {}

void line_give_up() {
    if (line_fd >= 0) lose_carrier();
}

// True while the line is open.
bool line_is_open() {
    return line_fd >= 0;
}

// True while the caller is there: the DCD line, or the other end still open.
bool line_carrier() {
    if (line_fd < 0 || hung_up) return false;
    if (line_kind == LineKind::modem) {
        int modem_lines = 0;
        if (::ioctl(line_fd, TIOCMGET, &modem_lines) != 0 || !(modem_lines & TIOCM_CAR))
            lose_carrier();
    } else {
        check_other_end();
    }
    return !hung_up;
}

// Offers bytes to the line without waiting; a short write leaves the rest for the next offer.
std::size_t line_send(std::string_view bytes) {
    if (line_fd < 0 || hung_up || bytes.empty()) return 0;
    ssize_t sent = line_kind == LineKind::socket
                       ? ::send(line_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                       : ::write(line_fd, bytes.data(), bytes.size());
    if (sent > 0) return static_cast<std::size_t>(sent);
    // A full output queue (or flow control holding it) is "try again"; anything else, a hang-up
    // above all, is the carrier lost at this byte.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lose_carrier();
    return 0;
}

// Sleeps in one poll of the line for room in its output queue.
void line_wait_writable(int max_millis) {
    if (line_fd < 0 || hung_up) return;
    pollfd line{line_fd, POLLOUT, 0};
    ::poll(&line, 1, max_millis);
}

// True when a received byte is waiting: one held from the last read, else one a new read brings.
bool line_byte_waiting() {
    if (line_fd < 0) return false;
    if (!bytes_held() && !hung_up) fill_received();
    return bytes_held();
}

int line_receive_byte() {
    if (!line_byte_waiting()) return -1;
    return received[received_next++];
}

// The line's descriptor while the caller may still send, else -1.
int line_poll_fd() {
    return line_fd >= 0 && !hung_up ? line_fd : -1;
}

// True when a byte taken from the line waits in memory, where a poll of the line cannot see it.
bool line_byte_held() {
    return bytes_held();
}

// A pseudo-terminal's or socket's far end closing shows in poll; a modem's DCD line does not.
bool line_hangup_wakes_poll() {
    return line_kind != LineKind::modem;
}
