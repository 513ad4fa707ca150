// The local screen: standard output, an ANSI terminal, unless it is placed on the operator's
// socket or nowhere. What the door shows is queued and reaches the screen at console_flush:
// before each wait for a key, each pause, each program run, and at the end (console_close); a
// long run of text goes out on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int pc_screen_rows = 25;  // the PC's text screen, whatever the terminal's size
constexpr int pc_screen_columns = 80;

// Where the local screen's bytes go.
enum class ScreenPlace {
    terminal,         // standard output
    operator_socket,  // the operator's socket, to whoever is connected (console_operator.h)
    nowhere,          // dropped: standard output is the caller's
};

// Reads the locale: translate to UTF-8 when its character set is UTF-8, or, where the named locale
// is not installed, when its name says UTF-8
void console_init();
void console_open();        // turns the terminal's own line wrap off for the run
void console_close();       // default attributes, a visible cursor and the line wrap back; flushes
void console_flush();       // writes what is queued to standard output; waits until written
bool console_translates();  // true when code page 437 is shown as UTF-8: a UTF-8 terminal's
// From now on the screen's bytes go to place; what is queued goes where it was meant first
void console_place(ScreenPlace place);
ScreenPlace console_placed();
std::string_view console_opening();  // what console_open sends: the terminal's modes for the run
// Queues code-page-437 text for standard output; never waits but for a long run
void console_write(std::string_view bytes);
// Queues the ANSI colours of a PC text attribute
void console_set_attribute(std::uint8_t attribute);
void console_goto(int row, int column);  // cursor to row and column, counted from 1
// Writes text at the cursor of the last console_goto as the PC wrote its screen memory: every byte
// a glyph, on at column 1 of the next row after column 80, nothing past row 25; queued.
void console_put_text(std::string_view bytes);
// Writes text from outside the door (a path, a system's error) at the cursor, every byte a glyph,
// so no control code in it reaches the terminal; queued.
void console_write_glyphs(std::string_view bytes);
void console_clear();           // clears the screen, cursor to the top left
void console_save_screen();     // switches to the alternate screen and clears it
void console_restore_screen();  // back to the normal screen

// The ANSI sequence of a PC text attribute: foreground bits 0-3 (bit 3 bright), background bits
// 4-6, bit 7 blink.
std::string attribute_sequence(std::uint8_t attribute);

// Holds the local screen for a scope: the terminal's wrap is off inside it, and at its end the
// default attributes, a visible cursor and the wrap are back, however the scope is left.
struct ConsoleSession {
    ConsoleSession() { console_open(); }
    ~ConsoleSession() { console_close(); }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
};
