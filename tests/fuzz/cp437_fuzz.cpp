// Any bytes the door shows on a UTF-8 local screen: the translation from code page 437 is valid
// UTF-8 of one character per byte; ASCII, line controls and ESC pass as they are, and every
// other byte becomes its glyph, the same for the same byte wherever it stands and a different one
// for each byte; text written as glyphs holds no control code at all, and for a code-page-437
// terminal keeps every byte but the controls. A text cut in two translates as the two halves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console_cp437.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Glyphs of code page 437 as its printed charts give them, spread over the page.
struct KnownGlyph {
    std::uint8_t byte;
    char32_t glyph;
};
constexpr KnownGlyph known_glyphs[] = {
    {0, U' '},        {1, U'\u263A'},   {16, U'\u25BA'},  {26, U'\u2192'},  {31, U'\u25BC'},
    {127, U'\u2302'}, {128, U'\u00C7'}, {158, U'\u20A7'}, {171, U'\u00BD'}, {176, U'\u2591'},
    {186, U'\u2551'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'}, {224, U'\u03B1'},
    {254, U'\u25A0'}, {255, U'\u00A0'},
};

// The bytes that keep their meaning for the terminal: bell, backspace, tab, line feed, CR, ESC.
bool screen_control(std::uint8_t byte) {
    return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == 27;
}

// The characters of UTF-8 text, or nothing when it is not valid UTF-8 (overlong forms,
// surrogates and cut sequences included).
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
    std::vector<char32_t> characters;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<std::uint8_t>(text[i]);
        int more = lead < 0x80         ? 0
                   : (lead >> 5) == 6  ? 1
                   : (lead >> 4) == 14 ? 2
                   : (lead >> 3) == 30 ? 3
                                       : -1;
        if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) return std::nullopt;
        char32_t code = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        characters.push_back(code);
        i += static_cast<std::size_t>(more) + 1;
    }
    return characters;
}

// The glyph each byte was first seen to give, shared by all inputs of the run.
std::optional<char32_t> glyph_seen[256];

// Checks one byte's character against the rule and against what the byte gave before.
void check_glyph(std::uint8_t byte, char32_t shown, bool controls_pass) {
    if (controls_pass && screen_control(byte)) {
        fuzz_check(shown == byte, "a screen control passes as it is");
        return;
    }
    if (byte >= 32 && byte < 127) {
        fuzz_check(shown == byte, "ASCII passes as it is");
        return;
    }
    fuzz_check(shown >= 0x80 || (byte == 0 && shown == U' '),
               "a control code or high byte becomes a glyph, never a control (0 a blank)");
    if (!glyph_seen[byte]) {
        for (int other = 0; other < 256; ++other)
            fuzz_check(!glyph_seen[other] || *glyph_seen[other] != shown || other == byte ||
                           (other >= 32 && other < 127),
                       "each byte its own glyph");
        glyph_seen[byte] = shown;
    }
    fuzz_check(*glyph_seen[byte] == shown, "the same byte the same glyph wherever it stands");
    for (const KnownGlyph& known : known_glyphs)
        if (known.byte == byte) fuzz_check(shown == known.glyph, "the glyph of code page 437");
}

// Checks a translation of the bytes: valid UTF-8, one character per byte, each by the rule.
void check_translation(std::string_view bytes, const std::string& shown, bool controls_pass) {
    std::optional<std::vector<char32_t>> characters = decode_utf8(shown);
    fuzz_check(characters.has_value(), "the translation is valid UTF-8");
    fuzz_check(characters->size() == bytes.size(), "one character for each byte");
    for (std::size_t i = 0; i < bytes.size(); ++i)
        check_glyph(static_cast<std::uint8_t>(bytes[i]), (*characters)[i], controls_pass);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = input_bytes(data, size);
    std::string shown = cp437_to_utf8(bytes);
    check_translation(bytes, shown, true);
    std::string glyphs = cp437_glyphs_to_utf8(bytes);
    check_translation(bytes, glyphs, false);

    // The console translates each write on its own, so a text cut anywhere shows the same.
    std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    fuzz_check(cp437_to_utf8(bytes.substr(0, cut)) + cp437_to_utf8(bytes.substr(cut)) == shown,
               "a text cut in two translates as its two halves");

    // On a code-page-437 terminal the glyphs stay the bytes, a control code made harmless.
    std::string as_bytes = cp437_glyphs_as_bytes(bytes);
    fuzz_check(as_bytes.size() == bytes.size(), "one byte for each byte");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        auto out = static_cast<std::uint8_t>(as_bytes[i]);
        bool control = byte < 32 || byte == 127;
        fuzz_check(control ? out == (byte == 0 ? ' ' : '?') : out == byte,
                   "every byte kept but the controls, 0 a blank and the others \"?\"");
    }
    return 0;
}
