// Code page 437, the character set of the door's screens.
#pragma once

#include <string>
#include <string_view>

// The text as UTF-8: bytes 128-255, 127 and the control codes other than
// 7, 8, 9, 10, 13 and 27 become their code-page-437 glyphs; the rest pass.
std::string cp437_to_utf8(std::string_view bytes);
