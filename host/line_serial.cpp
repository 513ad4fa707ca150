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
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/dos_paths.h"
#include "host/line_coding.h"
#include "host/signals.h"

namespace {

enum class LineKind {
    none,
    modem,     // a serial device with modem lines: the carrier is its DCD line
    terminal,  // a terminal without modem lines (a pseudo-terminal): the carrier is the other end
               // being open
    socket,    // a stream socket: the carrier is the peer not having closed
    pipes,     // standard input and output as pipes: the carrier is both other ends being open
};

// A descriptor of the line: the same one both ways for a COM entry or an inherited one, standard
// input and output for the BBS's own.
struct LineEnd {
    int fd = -1;
    bool socket = false;      // sent to with MSG_NOSIGNAL; its end of file shows in a peek
    bool mode_saved = false;  // true when mode holds the terminal's own mode
    termios mode{};           // the terminal's mode before the line was opened
    int status_flags = -1;    // the descriptor's file status flags before, or -1 when untouched
};

// The line's ends and kind; line_open, line_open_descriptors.
LineEnd line_in;                      // what the caller sends (and, without line_out, the door)
LineEnd line_out;                     // what the door sends, when not line_in's descriptor
LineKind line_kind = LineKind::none;  // how the carrier shows
bool line_owned = false;              // true when the door opened the descriptor and closes it
bool line_stdio = false;  // true on standard input and output, where SIGHUP is the hang-up
bool hung_up = false;     // true once the caller is known gone; latched until line_close

LineCoding coding;  // the coding asked for; line_set_coding, restarted at each open

constexpr std::size_t receive_buffer_bytes = 4096;      // the most one read takes from the line
std::array<char, receive_buffer_bytes> raw_received{};  // the bytes of the last read
std::string received;           // the caller's keys from the last read, decoded
std::size_t received_next = 0;  // the first byte of received not yet taken; receive_byte

constexpr std::size_t send_chunk_bytes = 4096;  // the most of the door's bytes coded at once
std::string pending;  // coded bytes the line has not taken yet, sent before anything else

// The longest wait at the close for the line to take the caller's last screen: a caller who
// stalls the line costs the door that much at its end, never more.
constexpr int close_flush_ms = 1000;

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

// Raw 8-bit mode without echo or translation of any byte; the speed and the modem lines stay.
termios raw_mode(const termios& from) {
    termios mode = from;
    ::cfmakeraw(&mode);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Keeps the terminal's own mode in end, to be given back; false when it cannot be read.
bool save_mode(LineEnd& end) {
    end.mode_saved = ::tcgetattr(end.fd, &end.mode) == 0;
    return end.mode_saved;
}

// Puts an open terminal device in the line's mode: raw 8N1, the speed, XON/XOFF, queues flushed.
bool set_up_terminal(LineEnd& end, std::int32_t baud) {
    if (!save_mode(end)) return false;
    termios mode = raw_mode(end.mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    mode.c_iflag |= IXON | IXOFF;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXANY);
    if (std::optional<speed_t> speed = line_speed(baud)) ::cfsetspeed(&mode, *speed);
    if (::tcsetattr(end.fd, TCSANOW, &mode) != 0) return false;
    ::tcflush(end.fd, TCIOFLUSH);
    return true;
}

// A terminal the BBS handed over: raw, with its speed, flow control and modem lines as the BBS
// set them, and what the caller typed ahead kept.
bool set_up_handed_terminal(LineEnd& end) {
    if (!save_mode(end)) return false;
    termios mode = raw_mode(end.mode);
    return ::tcsetattr(end.fd, TCSANOW, &mode) == 0;
}

// Makes a descriptor the BBS shares with the door non-blocking for the run, keeping its flags
// to give back.
bool make_non_blocking(LineEnd& end) {
    int flags = ::fcntl(end.fd, F_GETFL);
    if (flags < 0) return false;
    end.status_flags = flags;
    return ::fcntl(end.fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Gives a descriptor the mode and flags it had before the line was opened.
void give_back(LineEnd& end) {
    if (end.fd < 0) return;
    if (end.mode_saved) ::tcsetattr(end.fd, TCSANOW, &end.mode);
    if (end.status_flags >= 0) ::fcntl(end.fd, F_SETFL, end.status_flags);
    end = LineEnd{};
}

// True when the descriptor is a socket of any family.
bool is_socket(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// True when the descriptor is a pipe or a FIFO.
bool is_pipe(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// The descriptor the door sends on.
const LineEnd& sending_end() {
    return line_out.fd >= 0 ? line_out : line_in;
}

// Marks the caller gone for the rest of the call.
void lose_carrier() {
    hung_up = true;
}

// True while bytes of the last read wait to be taken.
bool bytes_held() {
    return received_next < received.size();
}

// Looks without waiting whether the other end of a pseudo-terminal, socket or pipe has gone.
void check_other_end() {
    // Bytes still held came through an open line; a hang-up behind them shows at the next read,
    // or at the next write to the line, so a flood of bytes costs no look per byte.
    if (bytes_held()) return;
    // A separate descriptor for what the door sends reports only its far end's going.
    pollfd ends[2] = {{line_in.fd, POLLIN, 0}, {line_out.fd, 0, 0}};
    if (::poll(ends, line_out.fd >= 0 ? 2 : 1, 0) <= 0) return;
    for (const pollfd& end : ends)
        if (end.fd >= 0 && (end.revents & (POLLHUP | POLLERR | POLLNVAL))) lose_carrier();
    if (!hung_up && line_in.socket && (ends[0].revents & POLLIN)) {
        // A readable socket with nothing to read is a peer that has closed its side.
        std::uint8_t byte = 0;
        if (::recv(line_in.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) lose_carrier();
    }
}

// Writes what the line takes of the bytes without waiting; 0 when it would block, or the caller
// has gone.
std::size_t write_some(std::string_view bytes) {
    const LineEnd& out = sending_end();
    ssize_t sent = out.socket ? ::send(out.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                              : ::write(out.fd, bytes.data(), bytes.size());
    if (sent > 0) return static_cast<std::size_t>(sent);
    // A full output queue (or flow control holding it) is "try again"; anything else, a hang-up
    // above all, is the carrier lost at this byte.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lose_carrier();
    return 0;
}

// Sends what the line takes of the coded bytes still pending; true when none are left.
bool flush_pending() {
    while (!pending.empty() && !hung_up) {
        std::size_t sent = write_some(pending);
        if (sent == 0) break;
        pending.erase(0, sent);
    }
    return pending.empty();
}

// Gives the caller's last screen a bounded time to go out before the line is given back.
void drain_pending() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(close_flush_ms);
    while (!hung_up && !(line_stdio && hang_up_signal_arrived()) && !flush_pending()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd out{sending_end().fd, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left.count()));
    }
}

// Takes whatever waits on the line in one read, without waiting; nothing when no byte is there
// or the caller has gone. A read that brings only telnet's commands leaves nothing held.
void fill_received() {
    received.clear();
    received_next = 0;
    flush_pending();
    ssize_t got = ::read(line_in.fd, raw_received.data(), raw_received.size());
    if (got > 0) {
        std::string replies;
        decode_from_caller(coding,
                           std::string_view(raw_received.data(), static_cast<std::size_t>(got)),
                           received, replies);
        if (!replies.empty()) {
            pending += replies;
            flush_pending();
        }
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        lose_carrier();
    }
}

// Makes the open descriptors the line, with a fresh coding; the start of telnet goes out first.
void begin_line(LineKind kind, bool owned) {
    line_kind = kind;
    line_owned = owned;
    hung_up = false;
    received.clear();
    received_next = 0;
    pending = line_coding_start(coding);
    flush_pending();
}

// True when the descriptor can carry one way of the caller's line: a terminal, socket or pipe.
bool serves_as_line(int fd) {
    return line_fd_is_line(fd) || is_pipe(fd);
}

// Takes a descriptor the BBS left open as one end of the line: raw when a terminal, non-blocking
// for the run; false, with nothing left changed, when it cannot be set up.
bool adopt(LineEnd& end, int fd) {
    end.fd = fd;
    end.socket = is_socket(fd);
    if ((::isatty(fd) && !set_up_handed_terminal(end)) || !make_non_blocking(end)) {
        give_back(end);
        return false;
    }
    return true;
}

// True when two descriptors are one terminal, which is set up and given back only once.
bool same_terminal(int first, int second) {
    struct stat a {};
    struct stat b {};
    return ::isatty(first) && ::isatty(second) && ::fstat(first, &a) == 0 &&
           ::fstat(second, &b) == 0 && a.st_rdev == b.st_rdev;
}

}  // namespace

// Opens the port's device and sets it up for the call.
bool line_open(int port, std::int32_t baud) {
    line_close();
    std::string path = device_path(port);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    if (S_ISSOCK(info.st_mode)) {
        line_in.fd = open_socket(path);
        if (line_in.fd < 0) return false;
        line_in.socket = true;
        begin_line(LineKind::socket, true);
        return true;
    }
    if (!S_ISCHR(info.st_mode)) return false;
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    line_in.fd = fd;
    if (!::isatty(fd) || !set_up_terminal(line_in, baud)) {
        give_back(line_in);
        ::close(fd);
        return false;
    }
    int modem_lines = 0;
    if (::ioctl(fd, TIOCMGET, &modem_lines) == 0) {
        int dtr = TIOCM_DTR;
        ::ioctl(fd, TIOCMBIS, &dtr);
        begin_line(LineKind::modem, true);
    } else {
        begin_line(LineKind::terminal, true);
    }
    return true;
}

// Two descriptors the BBS left open, or one for both ways. A terminal's DCD line is the carrier
// where it has modem lines and is the one descriptor, as a COM entry's is; on standard input and
// output the BBS's server owns the line, and its hang-up is the carrier.
bool line_open_descriptors(int in, int out) {
    line_close();
    if (!serves_as_line(in) || !serves_as_line(out) || !adopt(line_in, in)) return false;
    if (out != in) {
        // One terminal on both is in raw mode already; its output descriptor only gets its flags.
        bool ready = same_terminal(in, out) ? (line_out.fd = out, make_non_blocking(line_out))
                                            : adopt(line_out, out);
        if (!ready) {
            give_back(line_out);
            give_back(line_in);
            return false;
        }
    }
    int modem_lines = 0;
    LineKind kind = line_in.socket                                          ? LineKind::socket
                    : is_pipe(in)                                           ? LineKind::pipes
                    : out == in && ::ioctl(in, TIOCMGET, &modem_lines) == 0 ? LineKind::modem
                                                                            : LineKind::terminal;
    begin_line(kind, false);
    return true;
}

// The BBS's own descriptors: what comes on standard input, what goes on standard output.
bool line_open_stdio() {
    if (!line_open_descriptors(STDIN_FILENO, STDOUT_FILENO)) return false;
    line_stdio = true;
    return true;
}

// The one descriptor the BBS named, a socket or a terminal.
bool line_open_fd(int fd) {
    return line_fd_is_line(fd) && line_open_descriptors(fd, fd);
}

// Sends what is still pending, gives every descriptor back its mode and flags, and closes only
// what the door opened itself: the BBS's descriptors stay open until the door exits.
void line_close() {
    if (line_in.fd < 0) return;
    drain_pending();
    // What a gone or stalled caller never took is dropped, so the close does not wait for it.
    if (hung_up && line_owned && line_kind != LineKind::socket) ::tcflush(line_in.fd, TCOFLUSH);
    int fd = line_in.fd;
    give_back(line_out);
    give_back(line_in);
    if (line_owned) ::close(fd);
    line_kind = LineKind::none;
    line_owned = false;
    line_stdio = false;
    hung_up = false;
    received.clear();
    received_next = 0;
    pending.clear();
}

bool line_fd_is_line(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return false;
    return S_ISSOCK(info.st_mode) || ::isatty(fd);
}

// The coding holds for every line opened from now on.
void line_set_coding(bool telnet, bool caller_utf8) {
    coding.telnet = telnet;
    coding.caller_utf8 = caller_utf8;
}

void line_give_up() {
    if (line_in.fd >= 0) lose_carrier();
}

// True while the line is open.
bool line_is_open() {
    return line_in.fd >= 0;
}

// True while the caller is there: the DCD line, or the other end still open; on standard input
// and output, until the BBS's SIGHUP too.
bool line_carrier() {
    if (line_in.fd < 0 || hung_up) return false;
    if (line_stdio && hang_up_signal_arrived()) {
        lose_carrier();
    } else if (line_kind == LineKind::modem) {
        int modem_lines = 0;
        if (::ioctl(line_in.fd, TIOCMGET, &modem_lines) != 0 || !(modem_lines & TIOCM_CAR))
            lose_carrier();
    } else {
        check_other_end();
    }
    return !hung_up;
}

// Offers bytes to the line without waiting. Plain bytes go in one write and a short one leaves
// the rest for the next offer; coded ones are coded a chunk at a time, and what of a chunk the
// line does not take waits, ahead of anything else, while the line takes no more.
std::size_t line_send(std::string_view bytes) {
    if (line_in.fd < 0 || hung_up) return 0;
    if (!flush_pending() || bytes.empty()) return 0;
    if (!line_coding_changes_bytes(coding)) return write_some(bytes);
    std::string_view chunk = bytes.substr(0, send_chunk_bytes);
    code_for_caller(coding, chunk, pending);
    flush_pending();
    return chunk.size();
}

// True while coded bytes wait for the line to take them.
bool line_output_pending() {
    return line_in.fd >= 0 && !hung_up && !pending.empty();
}

// Sleeps in one poll of the line for room in its output queue.
void line_wait_writable(int max_millis) {
    if (line_in.fd < 0 || hung_up) return;
    pollfd out{sending_end().fd, POLLOUT, 0};
    ::poll(&out, 1, max_millis);
}

// True when a received byte is waiting: one held from the last read, else one a new read brings.
bool line_byte_waiting() {
    if (line_in.fd < 0) return false;
    if (!bytes_held() && !hung_up) fill_received();
    return bytes_held();
}

int line_receive_byte() {
    if (!line_byte_waiting()) return -1;
    return static_cast<std::uint8_t>(received[received_next++]);
}

// The line's descriptor while the caller may still send, else -1.
int line_poll_fd() {
    return line_in.fd >= 0 && !hung_up ? line_in.fd : -1;
}

// The descriptor the door sends on, when it is another than line_poll_fd's, while the caller is
// there; else -1.
int line_hangup_poll_fd() {
    return line_out.fd >= 0 && !hung_up ? line_out.fd : -1;
}

// True when a byte taken from the line waits in memory, where a poll of the line cannot see it.
bool line_byte_held() {
    return bytes_held();
}

// A pseudo-terminal's, socket's or pipe's far end closing shows in poll; a modem's DCD line does
// not.
bool line_hangup_wakes_poll() {
    return line_kind != LineKind::modem;
}
