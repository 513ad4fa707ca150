// The BBS's length-prefixed strings read from any bytes at any offset, in a field of any room:
// the string is the characters its length byte counts, never past the field's room, cut where
// the bytes end, and empty past them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/pstring.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first two bytes are the offset the readers pass, the third the field's room less one
    // (a field always holds its length byte), the rest are the file's bytes.
    const std::size_t offset = std::size_t{data[0]} | (std::size_t{data[1]} << 8);
    const std::size_t field_bytes = std::size_t{data[2]} + 1;
    std::string bytes(input_bytes(data + 3, size - 3));

    std::string expected;
    if (offset < bytes.size()) {
        const std::size_t counted = static_cast<std::uint8_t>(bytes[offset]);
        expected = bytes.substr(offset + 1, std::min(counted, field_bytes - 1));
    }
    std::string_view read = pstring_in({data + 3, size - 3}, offset, field_bytes);
    fuzz_check(read == expected,
               "the string is the counted characters, within its field, cut where the bytes end");
    fuzz_check(read.empty() || (read.data() > reinterpret_cast<const char*>(data + 3 + offset) &&
                                read.data() + read.size() <=
                                    reinterpret_cast<const char*>(data + 3 + offset) + field_bytes),
               "no character lies outside the field");
    return 0;
}
