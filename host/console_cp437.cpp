// Code page 437: its glyphs in UTF-8 and its control codes made harmless for a terminal.
#include "host/console_cp437.h"

#include <cstdint>

using namespace std::literals;

namespace {

// The glyphs of the control codes 0-31 as the PC's screen shows them; 0 is a blank cell.
constexpr std::u16string_view control_glyphs = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"sv;

// The glyphs of the bytes 128-255.
constexpr std::u16string_view high_glyphs =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"sv;

static_assert(control_glyphs.size() == 32);
static_assert(high_glyphs.size() == 128);

constexpr char16_t house_glyph = u'⌂';  // byte 127

// The control codes that keep their meaning in the text the door sends to its screens.
bool is_screen_control(std::uint8_t byte) {
    return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == 27;
}

// The Unicode character shown for one code-page-437 byte.
char16_t glyph_of(std::uint8_t byte) {
    if (byte < 32) return control_glyphs[byte];
    if (byte == 127) return house_glyph;
    if (byte >= 128) return high_glyphs[byte - 128u];
    return byte;
}

// Appends one character of the Basic Multilingual Plane as UTF-8.
void append_utf8(std::string& out, char16_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// The text as UTF-8, each byte shown as its code-page-437 glyph but the screen controls.
std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (is_screen_control(byte)) {
            out += c;
        } else {
            append_utf8(out, glyph_of(byte));
        }
    }
    return out;
}

// The text as UTF-8 with every byte its glyph, the screen controls too.
std::string cp437_glyphs_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) append_utf8(out, glyph_of(static_cast<std::uint8_t>(c)));
    return out;
}

// The bytes with each control code made harmless for a terminal of code page 437.
std::string cp437_glyphs_as_bytes(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte == 0) {
            c = ' ';
        } else if (byte < 32 || byte == 127) {
            c = '?';
        }
    }
    return out;
}
