// The local keyboard in raw mode, its escape sequences turned into the PC's extended keys.
#include "host/console_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "host/console_operator.h"

namespace {

constexpr int sequence_byte_wait_ms =
    50;  // the longest wait for the next byte of an escape sequence
constexpr std::size_t longest_sequence =
    16;  // bytes after ESC; a longer one is cut off as an unknown key
constexpr int unknown_scan_code = 0xFF;  // an extended key the door has no use for
constexpr int escape_key = 27;
constexpr std::uint8_t terminal_backspace = 127;  // what a Linux terminal sends for Backspace
constexpr int pc_backspace_key = 8;

// The escape sequences of the keys the door knows, without their ESC, and their PC scan codes.
struct KnownSequence {
    std::string_view bytes;
    int scan_code;
};

constexpr KnownSequence known_sequences[] = {
    {"OP", scan_code_f1},
    {"[11~", scan_code_f1},
    {"[[A", scan_code_f1},
    {"OQ", scan_code_f2},
    {"[12~", scan_code_f2},
    {"[[B", scan_code_f2},
    {"OR", scan_code_f3},
    {"[13~", scan_code_f3},
    {"[[C", scan_code_f3},
    {"OS", 62},
    {"[14~", 62},
    {"[[D", 62},  // F4
    {"[A", 72},
    {"OA", 72},  // up
    {"[B", 80},
    {"OB", 80},  // down
    {"[D", 75},
    {"OD", 75},  // left
    {"[C", 77},
    {"OC", 77},  // right
    {"[H", 71},
    {"OH", 71},
    {"[1~", 71},
    {"[7~", 71},  // home
    {"[F", 79},
    {"OF", 79},
    {"[4~", 79},
    {"[8~", 79},  // end
    {"[2~", 82},  // insert
    {"[3~", 83},  // delete
    {"[5~", 73},  // page up
    {"[6~", 81},  // page down
};

bool mode_saved = false;  // true while the terminal's own mode is held in saved_mode; keyboard_open
termios saved_mode{};     // the terminal's mode before keyboard_open
int source = STDIN_FILENO;        // where the keys come from, or -1 for nowhere; keyboard_read_from
bool input_ended = false;         // true once the source gave end-of-file or an error
std::deque<std::uint8_t> unread;  // bytes read from the source but not yet decoded
std::deque<int> keys;  // decoded key codes; an extended key is 0 followed by its scan code

// The next byte of the keyboard, waiting at most wait_ms for it; nothing when none came. The same
// look notices an operator connecting, who is taken at once.
std::optional<std::uint8_t> next_byte(int wait_ms) {
    if (!unread.empty()) {
        std::uint8_t byte = unread.front();
        unread.pop_front();
        return byte;
    }
    int keys_fd = input_ended ? -1 : source;
    pollfd watched[2] = {{keys_fd, POLLIN, 0}, {}};
    nfds_t count = 1;
    int operator_place = watch_for_operator(watched, count);
    if (keys_fd < 0 && operator_place < 0) return std::nullopt;
    if (::poll(watched, count, wait_ms) <= 0) return std::nullopt;
    if (operator_place >= 0 && watched[operator_place].revents != 0) {
        // The new operator's keys come at the next look.
        take_connecting_operator(watched, operator_place);
        return std::nullopt;
    }
    std::uint8_t byte = 0;
    ssize_t got = ::read(keys_fd, &byte, 1);
    if (got == 1) return byte;
    // A read that ends without a byte is the end of the file, a closed pipe or socket or a
    // hung-up terminal; only an interrupted or busy read is worth another try.
    if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        input_ended = true;
        // An operator who leaves closes the connection; the next one starts afresh.
        if (keys_fd != STDIN_FILENO) operator_left();
    }
    return std::nullopt;
}

// The scan code of an escape sequence given without its ESC.
int scan_code_of(std::string_view sequence) {
    for (const KnownSequence& known : known_sequences) {
        if (known.bytes == sequence) return known.scan_code;
    }
    return unknown_scan_code;
}

// Reads the rest of a sequence begun with ESC [; a sequence cut short or broken is still one key.
std::string read_control_sequence() {
    std::string sequence = "[";
    while (sequence.size() < longest_sequence) {
        std::optional<std::uint8_t> byte = next_byte(sequence_byte_wait_ms);
        if (!byte) break;
        // The Linux console's function keys: ESC [ [ and one letter.
        if (sequence == "[" && *byte == '[') {
            sequence += '[';
            continue;
        }
        if (*byte < 0x20 || *byte > 0x7E) {
            // Not part of any sequence: a key typed after a broken one.
            unread.push_front(*byte);
            break;
        }
        sequence += static_cast<char>(*byte);
        if (*byte >= 0x40) break;  // the final byte
    }
    return sequence;
}

// Reads one key from standard input into the queue; false when no byte is there.
bool decode_key() {
    std::optional<std::uint8_t> first = next_byte(0);
    if (!first) return false;
    if (*first == terminal_backspace) {
        // The operator's Backspace erases as the PC's did.
        keys.push_back(pc_backspace_key);
        return true;
    }
    if (*first != escape_key) {
        keys.push_back(*first);
        // Ctrl-@ types a NUL, which the PC gives as the extended key 0, 3: a plain 0 would make
        // the next key its scan code (Ctrl-@ and ";" would be F1).
        constexpr int ctrl_at_scan_code = 3;
        if (*first == 0) keys.push_back(ctrl_at_scan_code);
        return true;
    }
    std::optional<std::uint8_t> second = next_byte(sequence_byte_wait_ms);
    if (!second || (*second != '[' && *second != 'O')) {
        // A lone ESC; what followed it is a key of its own.
        if (second) unread.push_front(*second);
        keys.push_back(escape_key);
        return true;
    }
    std::string sequence;
    if (*second == '[') {
        sequence = read_control_sequence();
    } else {
        sequence.assign(1, 'O');  // not = "O": GCC 12 warns falsely of an overlap there
        std::optional<std::uint8_t> third = next_byte(sequence_byte_wait_ms);
        if (third && *third >= 0x20 && *third <= 0x7E) {
            sequence += static_cast<char>(*third);
        } else if (third) {
            unread.push_front(*third);
        }
    }
    keys.push_back(0);
    keys.push_back(scan_code_of(sequence));
    return true;
}

}  // namespace

// Puts a terminal on standard input in raw input mode for the run; its output processing stays.
// Keys from anywhere else leave standard input alone: it may be the caller's.
void keyboard_open() {
    input_ended = false;
    unread.clear();
    keys.clear();
    if (mode_saved || source != STDIN_FILENO || !::isatty(STDIN_FILENO)) return;
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    termios raw = saved_mode;
    // Every key reaches the door: no echo, no line editing, Ctrl-C and Ctrl-S are keys, CR stays
    // CR.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | ISTRIP | PARMRK);
    // Reads follow a poll, so one byte is always there when read is called.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) mode_saved = true;
}

// Gives the terminal on standard input its own mode back; keys typed and never read by the door
// (during the closing pause) are dropped, so the shell does not run them as a command.
void keyboard_close() {
    if (!mode_saved) return;
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    mode_saved = false;
}

// True when a key is waiting; waits up to 50 ms per byte to tell a lone ESC from a sequence.
bool local_key_waiting() {
    return !keys.empty() || decode_key();
}

int read_local_key() {
    if (!local_key_waiting()) return 0;
    int key = keys.front();
    keys.pop_front();
    return key;
}

// The keys' source while it can still give keys, else -1.
int keyboard_poll_fd() {
    return input_ended ? -1 : source;
}

// True when keys or bytes read ahead wait in memory, where a poll of the source cannot see them.
bool local_key_read_ahead() {
    return !keys.empty() || !unread.empty();
}

void keyboard_read_from(int fd) {
    source = fd;
    input_ended = false;
    unread.clear();
    keys.clear();
}
