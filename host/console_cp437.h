// Code page 437, the character set of the door's screens.
#pragma once

#include <string>
#include <string_view>

// The text as UTF-8: bytes 128-255, 127 and the control codes other than
// 7, 8, 9, 10, 13 and 27 become their code-page-437 glyphs (0 a blank); the rest pass.
std::string cp437_to_utf8(std::string_view bytes);

// The text as the PC showed it from its screen memory, in UTF-8: every byte a glyph, the
// control codes included (ESC is ←, 0 a blank); nothing in it acts on the terminal.
std::string cp437_glyphs_to_utf8(std::string_view bytes);

// The same for a terminal that shows code page 437 itself: the bytes as they are, but each
// control code (0-31 and 127) a blank for 0 and "?" for the others, so none acts on the terminal.
std::string cp437_glyphs_as_bytes(std::string_view bytes);
