// DOS's wildcard match of any pattern against any name (the two split at the first NUL):
// letters match without regard to case, and every name DOS could hold matches itself,
// "*.*" and "????????.???".
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_dir_search.h"
#include "host/dos_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The text with its ASCII letters lower-cased.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = input_bytes(data, size);
    std::size_t split = input.find('\0');
    if (split == std::string_view::npos) split = input.size();
    std::string_view pattern = input.substr(0, split);
    std::string_view name = input.substr(split == input.size() ? split : split + 1);

    bool matches = dos_name_matches(pattern, name);
    fuzz_check(dos_name_matches(dos_upper(pattern), ascii_lower(name)) == matches,
               "the match does not depend on the letters' case");
    if (is_dos_name(name)) {
        fuzz_check(dos_name_matches(name, name), "a DOS name matches itself");
        fuzz_check(dos_name_matches(ascii_lower(name), name), "and in the other case");
        fuzz_check(dos_name_matches("*.*", name), "*.* matches every name");
        fuzz_check(dos_name_matches("????????.???", name), "so do the question marks");
        if (name.find('.') == std::string_view::npos)
            fuzz_check(dos_name_matches("*", name), "* matches a name without an extension");
    }
    return 0;
}
