// filewarden-caller: a caller's terminal for the door. It joins this terminal to the door's line
// (a TCP port, a pseudo-terminal or serial device, or a UNIX-domain socket), shows what the door
// sends as the door's own local screen shows it (code page 437 as UTF-8 under a UTF-8 locale),
// sends each key as it is typed (Backspace as the PC's 8), and ends when the door hangs up.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/signals.h"
#include "tools/caller/caller_line.h"

namespace {

constexpr unsigned char quit_key = 0x1D;  // Ctrl-]: the caller leaves; never sent to the door
constexpr char terminal_backspace = 127;  // what a Linux terminal sends for its Backspace key
constexpr char pc_backspace = 8;          // what a PC terminal sends for it, and the door expects
constexpr std::size_t read_size_bytes = 4096;

constexpr std::string_view usage_text =
    "Usage: filewarden-caller ADDRESS\n"
    "Joins this terminal to the door's line as its caller: what the door sends is shown as\n"
    "its own screen shows it (code page 437, as UTF-8 under a UTF-8 locale), each key goes to\n"
    "the door as it is typed (Backspace as a PC sends it, 8), and the program ends when the door\n"
    "hangs up. Ctrl-] leaves. At the end the terminal gets its own colours and cursor back.\n"
    "\n"
    "ADDRESS is one of\n"
    "  HOST:PORT     a TCP port, such as the one socat joins to the door's COM1\n"
    "  PATH          a serial device, the far side of a pseudo-terminal, or a UNIX-domain socket\n";

// How a call ended.
enum class CallEnd { door_hung_up, caller_left, signal };

// Writes every byte to a descriptor; false when it will take no more.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Sends the keys typed to the door, up to the quit key, Backspace as a PC sends it; false once the
// caller has left.
bool pass_keys(int line, std::string_view keys, bool& line_gone) {
    std::size_t quit = keys.find(static_cast<char>(quit_key));
    std::string sent(keys.substr(0, quit));
    std::replace(sent.begin(), sent.end(), terminal_backspace, pc_backspace);
    if (!send_all(line, sent)) line_gone = true;
    return quit == std::string_view::npos;
}

// Relays the door's bytes to the screen and the keys to the door until one side ends.
CallEnd relay(int line) {
    bool keyboard_open = true;
    std::string buffer(read_size_bytes, '\0');
    for (;;) {
        pollfd watched[3] = {{line, POLLIN, 0},
                             {keyboard_open ? STDIN_FILENO : -1, POLLIN, 0},
                             {end_signal_poll_fd(), POLLIN, 0}};
        if (::poll(watched, 3, -1) < 0 && errno != EINTR) return CallEnd::door_hung_up;
        if (end_signal_pending()) return CallEnd::signal;
        if (watched[0].revents != 0) {
            ssize_t n = ::read(line, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return CallEnd::door_hung_up;  // end of file, or EIO from a closed terminal
            console_write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            console_flush();  // the caller sees the door's bytes as they come
        }
        if (keyboard_open && watched[1].revents != 0) {
            ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                keyboard_open = false;  // keys from a file or pipe have ended; the door goes on
                continue;
            }
            bool line_gone = false;
            if (!pass_keys(line, std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                           line_gone))
                return CallEnd::caller_left;
            if (line_gone) return CallEnd::door_hung_up;
        }
    }
}

}  // namespace

// Connects, relays until the call ends, and leaves the terminal as it found it.
int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fputs(usage_text.data(), argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    std::string fault;
    int line = connect_caller_line(argv[1], fault);
    if (line < 0) {
        std::fprintf(stderr, "filewarden-caller: %s\n", fault.c_str());
        return 1;
    }
    signals_install();
    console_init();
    CallEnd end;
    {
        KeyboardSession keyboard;
        end = relay(line);
    }
    ::close(line);
    // The door's colours and cursor stay on this terminal until told otherwise: the shell gets
    // the default attributes, a visible cursor and the line wrap back however the call ended.
    console_close();
    std::fputs(end == CallEnd::door_hung_up  ? "\nfilewarden-caller: the door hung up\n"
               : end == CallEnd::caller_left ? "\nfilewarden-caller: you left the call\n"
                                             : "\nfilewarden-caller: ended by a signal\n",
               stderr);
    return 0;
}
