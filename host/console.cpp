// The local screen: code page 437 shown as it is or as UTF-8, and the writes queued for it.
#include "host/console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/console_cp437.h"
#include "host/console_operator.h"
#include "host/dos_text.h"

namespace {

constexpr std::string_view wrap_off = "\x1b[?7l";
// Default attributes, a visible cursor and the wrap back on.
constexpr std::string_view end_of_run = "\x1b[0m\x1b[?25h\x1b[?7h";

constexpr std::size_t flush_at_bytes =
    16 * 1024;  // more queued than a screen or two goes out at once

bool locale_utf8 = false;  // true when the host's character set is UTF-8; console_init
ScreenPlace place = ScreenPlace::terminal;  // where the screen's bytes go; console_place
std::string queued;                         // bytes for the terminal not yet written; console_flush
int put_row = 1;  // where console_put_text writes next, counted from 1; console_goto
int put_column = 1;

// Writes all the bytes to standard output, waiting while the terminal is busy.
void write_to_terminal(std::string_view bytes) {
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

// Queues bytes for the screen, in order; a long run of text goes out without waiting for a flush.
void queue_for_screen(std::string_view bytes) {
    if (place == ScreenPlace::nowhere) return;
    queued += bytes;
    if (queued.size() >= flush_at_bytes) console_flush();
}

// The ANSI sequence that puts the cursor at a row and column.
std::string cursor_to(int row, int column) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

// The rows of the PC's screen the terminal has: 25, or fewer on a smaller terminal. The
// operator's program shows the PC's 25 rows however it can.
int shown_rows() {
    if (place != ScreenPlace::terminal) return pc_screen_rows;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return pc_screen_rows;
    return std::min(pc_screen_rows, static_cast<int>(size.ws_row));
}

// The locale the host names for the character set: the first of LC_ALL, LC_CTYPE and LANG
// that is set and not empty.
std::string locale_name_in_use() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

// True when a locale's name ends in UTF-8 or utf8, in any case (en_US.UTF-8, de_DE.utf8).
bool locale_name_is_utf8(std::string_view name) {
    for (std::string_view ending : {std::string_view("utf-8"), std::string_view("utf8")}) {
        if (name.size() >= ending.size() &&
            dos_equal(name.substr(name.size() - ending.size()), ending)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Reads the host's locale and decides whether code page 437 is shown as UTF-8.
void console_init() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        locale_utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        return;
    }
    // A minimal machine often names a UTF-8 locale it has not installed, while its terminal
    // still shows UTF-8: the name itself then decides.
    locale_utf8 = locale_name_is_utf8(locale_name_in_use());
}

// The terminal's own wrap would scroll an 80 x 24 terminal at the end of row 24, and run a
// wider one's rows together; the door positions the cursor itself.
void console_open() {
    queue_for_screen(wrap_off);
}

// Leaves the terminal as the shell expects it, whatever the door wrote last.
void console_close() {
    queue_for_screen(end_of_run);
    console_flush();
}

// Everything queued goes to the screen in one write, or as few as it takes.
void console_flush() {
    if (queued.empty()) return;
    if (place == ScreenPlace::terminal) {
        write_to_terminal(queued);
    } else if (place == ScreenPlace::operator_socket) {
        operator_screen_show(queued);
    }
    queued.clear();
}

// The operator's program translates for its own terminal, as this console does for its own.
bool console_translates() {
    return locale_utf8 && place == ScreenPlace::terminal;
}

void console_place(ScreenPlace new_place) {
    console_flush();
    place = new_place;
}

ScreenPlace console_placed() {
    return place;
}

std::string_view console_opening() {
    return wrap_off;
}

// Shows code-page-437 text on the local screen.
void console_write(std::string_view bytes) {
    if (console_translates()) {
        queue_for_screen(cp437_to_utf8(bytes));
    } else {
        queue_for_screen(bytes);
    }
}

void console_set_attribute(std::uint8_t attribute) {
    queue_for_screen(attribute_sequence(attribute));
}

void console_goto(int row, int column) {
    put_row = row;
    put_column = column;
    queue_for_screen(cursor_to(row, column));
}

// Cell by cell into the 80 x 25 screen; a row full to column 80 goes on at the next row's start.
void console_put_text(std::string_view bytes) {
    int last_row = shown_rows();
    std::string out;
    while (!bytes.empty()) {
        if (put_column > pc_screen_columns) {
            ++put_row;
            put_column = 1;
            if (put_row <= last_row) out += cursor_to(put_row, put_column);
        }
        // The PC's screen ends at row 25, a smaller terminal's earlier: what would scroll it, or
        // land on its last row over what is there, is not shown.
        if (put_row > last_row) break;
        std::size_t room = static_cast<std::size_t>(pc_screen_columns - put_column + 1);
        std::string_view cells = bytes.substr(0, room);
        out += console_translates() ? cp437_glyphs_to_utf8(cells) : cp437_glyphs_as_bytes(cells);
        put_column += static_cast<int>(cells.size());
        bytes.remove_prefix(cells.size());
    }
    queue_for_screen(out);
}

// Glyphs wherever the cursor is, without the placement of console_put_text.
void console_write_glyphs(std::string_view bytes) {
    queue_for_screen(console_translates() ? cp437_glyphs_to_utf8(bytes)
                                          : cp437_glyphs_as_bytes(bytes));
}

void console_clear() {
    put_row = 1;
    put_column = 1;
    queue_for_screen("\x1b[2J\x1b[H");
}

// Switches to the terminal's alternate screen, so the normal one comes back intact.
void console_save_screen() {
    queue_for_screen("\x1b[?1049h");
    console_clear();
}

// Returns to the normal screen as it was before console_save_screen.
void console_restore_screen() {
    queue_for_screen("\x1b[?1049l");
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
