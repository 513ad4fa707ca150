// The local screen: standard output, an ANSI terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void console_init();                          // reads the locale: translate to UTF-8 when its character set is UTF-8
bool console_translates();                    // true when code page 437 is shown as UTF-8
void console_write(std::string_view bytes);   // writes code-page-437 text to standard output; waits until written
void console_set_attribute(std::uint8_t attribute);  // writes the ANSI colours of a PC text attribute
void console_goto(int row, int column);       // cursor to row and column, counted from 1
void console_clear();                         // clears the screen, cursor to the top left
void console_save_screen();                   // switches to the alternate screen and clears it
void console_restore_screen();                // back to the normal screen

// The ANSI sequence of a PC text attribute: foreground bits 0-3 (bit 3 bright), background bits 4-6, bit 7 blink.
std::string attribute_sequence(std::uint8_t attribute);
