// Small archives written byte by byte, stored without compression, for the
// sample board and the tests: sound ones, and ones damaged on purpose.
#pragma once

#include <cstddef>
#include <string_view>

#include "tools/board_writer.h"

// One member, CRC-32.
BoardBytes stored_zip(std::string_view member_name, std::string_view contents);
// One member, CRC-16; also a PAK.
BoardBytes stored_arc(std::string_view member_name, std::string_view contents);
// One member, CRC-16.
BoardBytes stored_zoo(std::string_view member_name, std::string_view contents);

// The archive with one byte of its member's data changed, so that the member's check fails.
BoardBytes damaged(BoardBytes archive, std::size_t at);
