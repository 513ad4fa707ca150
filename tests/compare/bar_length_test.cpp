#include <gtest/gtest.h>

#include "compare/compare_with_others.h"

namespace {

TEST(BarLength, IsTheCallersShareOfTheBestTruncatedAndCapped) {
    struct Case {
        std::uint16_t value, best;
        std::int16_t length;
    };
    // clang-format off
    const Case cases[] = {
        {2, 7, 17},           // 120 / 7 = 17.1: truncated
        {1, 3, 20},
        {5, 5, 60},           // equal to the best: full
        {0, 9, 0},
        {7, 0, 7},            // no best: the caller's own count
        {250, 0, 60},         // capped
        {900, 10, 60},        // above the best
        {65535, 1, 60},       // no overflow in the product
        {59, 60, 59},
        {65534, 65535, 59},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.best));
        EXPECT_EQ(bar_length(c.value, c.best), c.length);
    }
}

}  // namespace
