#include "tests/support/screen.h"

#include <vterm.h>

#include <cassert>
#include <cstdio>
#include <memory>

#include "host/cp437.h"

namespace {

// One code point as UTF-8.
std::string utf8_of(std::uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The palette index of a cell colour, -1 for the default colour.
int colour_index(const VTermColor& colour, bool is_default) {
    if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
}

// Frees the emulator at the end of a render.
struct VTermFree {
    void operator()(VTerm* terminal) const { vterm_free(terminal); }
};

}  // namespace

// Feeds the bytes to a fresh 80 by 25 emulator and copies its cells out.
Screen render_screen(std::string_view bytes, ScreenBytes kind) {
    std::unique_ptr<VTerm, VTermFree> terminal(vterm_new(screen_rows, screen_columns));
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* vscreen = vterm_obtain_screen(terminal.get());
    vterm_screen_enable_altscreen(vscreen, 1);
    vterm_screen_reset(vscreen, 1);

    std::string text = kind == ScreenBytes::cp437 ? cp437_to_utf8(bytes) : std::string(bytes);
    vterm_input_write(terminal.get(), text.data(), text.size());

    Screen screen;
    screen.cells.assign(screen_rows, std::vector<ScreenCell>(screen_columns));
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            VTermScreenCell vcell{};
            vterm_screen_get_cell(vscreen, VTermPos{row, column}, &vcell);
            ScreenCell& cell = screen.cells[row][column];
            if (vcell.chars[0] != 0) {
                cell.text.clear();
                for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vcell.chars[i] != 0; ++i)
                    cell.text += utf8_of(vcell.chars[i]);
            }
            cell.foreground = colour_index(vcell.fg, VTERM_COLOR_IS_DEFAULT_FG(&vcell.fg));
            cell.background = colour_index(vcell.bg, VTERM_COLOR_IS_DEFAULT_BG(&vcell.bg));
            cell.bold = vcell.attrs.bold != 0;
            cell.blink = vcell.attrs.blink != 0;
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal.get()), &cursor);
    screen.cursor_row = cursor.row + 1;
    screen.cursor_column = cursor.col + 1;
    return screen;
}

// One cell, counted from 1.
const ScreenCell& cell_at(const Screen& screen, int row, int column) {
    assert(row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns);
    return screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// The character of one cell.
std::string cell_text(const Screen& screen, int row, int column) {
    return cell_at(screen, row, column).text;
}

// The characters of a run of cells on one row.
std::string text_at(const Screen& screen, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length && c <= screen_columns; ++c)
        text += cell_text(screen, row, c);
    return text;
}

// A whole row without its trailing blanks.
std::string row_text(const Screen& screen, int row) {
    std::string text = text_at(screen, row, 1, screen_columns);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every row, numbered, for failure messages.
std::string screen_dump(const Screen& screen) {
    std::string dump;
    for (int row = 1; row <= screen_rows; ++row) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d|", row);
        dump += number + row_text(screen, row) + "\n";
    }
    return dump;
}
