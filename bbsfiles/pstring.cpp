// A length-prefixed string read in place, never past its field or the bytes that hold it.
#include "bbsfiles/pstring.h"

#include <algorithm>
#include <cassert>

// A length byte that counts past its field (a damaged record, or another program's bytes)
// gives the field's characters only: the next field, or the next record, is never part of a
// string.
std::string_view pstring_in(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t field_bytes) {
    assert(field_bytes >= 1);
    if (at >= bytes.size()) return {};
    const std::size_t length =
        std::min({std::size_t{bytes[at]}, field_bytes - 1, bytes.size() - at - 1});
    return {reinterpret_cast<const char*>(bytes.data() + at + 1), length};
}
