// The comparison of the caller's counters with the best users of the board.
#pragma once

#include <cstdint>

constexpr std::int16_t bar_columns = 60;  // a full bar: the caller equals or beats the best

// The bar's length for the caller's value against the best: value x 60 / best, truncated,
// the value itself when the best is 0, never more than 60.
std::int16_t bar_length(std::uint16_t value, std::uint16_t best);

// Draws both charts, same level and all users, each followed by a wait; leaves the call without
// USERS.BBS.
void compare_with_others();
