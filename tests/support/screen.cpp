#include "tests/support/screen.h"

#include <vterm.h>

#include <cassert>
#include <cstdio>
#include <memory>

#include "host/console_cp437.h"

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

// What the emulator reports besides the cells.
int record_property(VTermProp prop, VTermValue* value, void* user) {
    auto* screen = static_cast<Screen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) screen->cursor_visible = value->boolean != 0;
    if (prop == VTERM_PROP_TITLE && value->string != nullptr) screen->title = value->string;
    return 1;
}

// Counts a line that scrolled off the top.
int record_scroll(int, const VTermScreenCell*, void* user) {
    ++static_cast<Screen*>(user)->rows_scrolled;
    return 1;
}

// Frees the emulator at the end of a render.
struct VTermFree {
    void operator()(VTerm* terminal) const { vterm_free(terminal); }
};

}  // namespace

// Feeds the bytes to a fresh emulator and copies its cells out.
Screen render_screen(std::string_view bytes, ScreenBytes kind, int rows, int columns) {
    Screen screen;
    screen.rows = rows;
    screen.columns = columns;
    std::unique_ptr<VTerm, VTermFree> terminal(vterm_new(rows, columns));
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* vscreen = vterm_obtain_screen(terminal.get());
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = record_property;
    callbacks.sb_pushline = record_scroll;
    vterm_screen_set_callbacks(vscreen, &callbacks, &screen);
    vterm_screen_enable_altscreen(vscreen, 1);
    vterm_screen_reset(vscreen, 1);

    std::string text = kind == ScreenBytes::cp437 ? cp437_to_utf8(bytes) : std::string(bytes);
    vterm_input_write(terminal.get(), text.data(), text.size());

    screen.cells.assign(static_cast<std::size_t>(rows),
                        std::vector<ScreenCell>(static_cast<std::size_t>(columns)));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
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
    VTermState* state = vterm_obtain_state(terminal.get());
    VTermValue value{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    screen.pen.foreground = colour_index(value.color, VTERM_COLOR_IS_DEFAULT_FG(&value.color));
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    screen.pen.background = colour_index(value.color, VTERM_COLOR_IS_DEFAULT_BG(&value.color));
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    screen.pen.bold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    screen.pen.blink = value.boolean != 0;
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    screen.cursor_row = cursor.row + 1;
    screen.cursor_column = cursor.col + 1;
    return screen;
}

// One cell, counted from 1.
const ScreenCell& cell_at(const Screen& screen, int row, int column) {
    assert(row >= 1 && row <= screen.rows && column >= 1 && column <= screen.columns);
    return screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// The character of one cell.
std::string cell_text(const Screen& screen, int row, int column) {
    return cell_at(screen, row, column).text;
}

// The characters of a run of cells on one row.
std::string text_at(const Screen& screen, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length && c <= screen.columns; ++c)
        text += cell_text(screen, row, c);
    return text;
}

// A whole row without its trailing blanks.
std::string row_text(const Screen& screen, int row) {
    std::string text = text_at(screen, row, 1, screen.columns);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every row, numbered, for failure messages.
std::string screen_dump(const Screen& screen) {
    std::string dump;
    for (int row = 1; row <= screen.rows; ++row) {
        std::string number = std::to_string(row);
        if (number.size() < 2) number.insert(0, 1, ' ');
        dump += number + "|" + row_text(screen, row) + "\n";
    }
    return dump;
}
