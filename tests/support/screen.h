// A captured byte stream rendered on a terminal emulator of 80 by 25 cells,
// to read what the operator or the caller sees where they see it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

// How the captured bytes encode their characters.
enum class ScreenBytes {
    cp437,  // the caller's line, or the console under a locale that is not UTF-8
    utf8,   // the console under a UTF-8 locale
};

struct ScreenCell {
    std::string text = " ";  // the character as UTF-8, a blank for an empty cell
    int foreground = -1;     // colour index 0-15, -1 for the terminal's default
    int background = -1;     // colour index 0-15, -1 for the terminal's default
    bool bold = false;
    bool blink = false;
};

struct Screen {
    int rows = screen_rows;
    int columns = screen_columns;
    std::vector<std::vector<ScreenCell>> cells;  // [row - 1][column - 1]
    int cursor_row = 1;
    int cursor_column = 1;
    bool cursor_visible = true;
    ScreenCell pen;         // the attributes the next character would be written in
    int rows_scrolled = 0;  // lines pushed off the top of the normal screen
    std::string title;      // the window title last set, empty when none was
};

// The screen after the bytes, from a cleared terminal of rows by columns (80 by 25 unless
// given); the alternate screen is honoured.
Screen render_screen(std::string_view bytes, ScreenBytes kind, int rows = screen_rows,
                     int columns = screen_columns);

// The row, trailing blanks dropped.
std::string row_text(const Screen& screen, int row);
// length cells from (row, column).
std::string text_at(const Screen& screen, int row, int column, int length);
// One cell's character as UTF-8.
std::string cell_text(const Screen& screen, int row, int column);
// One cell with its attributes.
const ScreenCell& cell_at(const Screen& screen, int row, int column);

// The screen as 25 numbered lines, for failure messages.
std::string screen_dump(const Screen& screen);
