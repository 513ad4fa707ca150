#include "host/console.h"

#include "host/cp437.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

bool translating = false;  // true when the host's character set is UTF-8; console_init

// Writes all the bytes to standard output, waiting while the terminal is busy.
void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard output may be a non-blocking descriptor shared with the BBS.
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else {
            // The screen is gone (closed terminal or pipe): the call goes on without it.
            return;
        }
    }
}

}  // namespace

// Reads the host's locale and decides whether code page 437 is shown as UTF-8.
void console_init() {
    std::setlocale(LC_CTYPE, "");
    translating = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// True when the screen shows code page 437 as UTF-8.
bool console_translates() {
    return translating;
}

// Shows code-page-437 text on the local screen.
void console_write(std::string_view bytes) {
    if (translating) {
        write_all(cp437_to_utf8(bytes));
    } else {
        write_all(bytes);
    }
}

// Shows the colours of a PC text attribute from here on.
void console_set_attribute(std::uint8_t attribute) {
    write_all(attribute_sequence(attribute));
}

// Puts the cursor at a row and column counted from 1.
void console_goto(int row, int column) {
    write_all("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
}

// Clears the screen and puts the cursor at the top left.
void console_clear() {
    write_all("\x1b[2J\x1b[H");
}

// Switches to the terminal's alternate screen, so the normal one comes back intact.
void console_save_screen() {
    write_all("\x1b[?1049h");
    console_clear();
}

// Returns to the normal screen as it was before console_save_screen.
void console_restore_screen() {
    write_all("\x1b[?1049l");
}

// The ANSI colour sequence of a PC text attribute.
std::string attribute_sequence(std::uint8_t attribute) {
    // The PC numbers its colours blue-green-red from bit 0; ANSI red-green-blue.
    static constexpr char ansi_colour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string sequence = "\x1b[0;";
    if (attribute & 0x08) sequence += "1;";
    if (attribute & 0x80) sequence += "5;";
    sequence += '3';
    sequence += ansi_colour[attribute & 0x07];
    sequence += ";4";
    sequence += ansi_colour[(attribute >> 4) & 0x07];
    sequence += 'm';
    return sequence;
}
