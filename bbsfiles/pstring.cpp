#include <array>
#include <span>
#include <string>

#include "bbsfiles/bbs_config.h"
#include "host/binary_files.h"

// One length byte, then the characters; a file that ends early gives a shorter string.
std::string read_pstring(std::FILE* file, std::int64_t offset) {
    std::array<std::uint8_t, 1> length{};
    if (read_at(file, offset, length) != 1) return {};
    std::array<std::uint8_t, 255> chars{};
    std::size_t got = read_at(file, offset + 1, std::span(chars).first(length[0]));
    return std::string(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(got));
}
