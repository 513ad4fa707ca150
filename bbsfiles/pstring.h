// The BBS's length-prefixed strings: one length byte, then that many characters, in a field of
// fixed room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The string of the field of field_bytes (its length byte included) at an offset of bytes in
// memory: the characters its length byte counts, never more than the field holds after that
// byte; shorter where the bytes end, empty past them.
std::string_view pstring_in(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t field_bytes);
