#include "uploads/log_style.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "door/call_state.h"

namespace {

// The watermark's 26 bytes for a 24-character time text.
std::string watermark_of(const char* text) {
    return std::string(text) + '\n' + '\0';
}

TEST(SearchKeys, AreBuiltFromTheWatermarksPositionsInEachStyle) {
    struct Case {
        std::int16_t style;
        const char* watermark;
        const char* day_key;
        const char* time_key;
    };
    const Case cases[] = {
        {1, "Sat Dec 19 00:00:00 2026", "----------  Sat 19 Dec 26", "> 00:00:00"},
        {0, "Fri Dec 18 23:10:05 2026", "> 18 Dec ", "> 18 Dec 23:10:05"},
        // The day of a month's first days is a blank and the digit.
        {0, "Sat Dec  5 09:00:00 2026", ">  5 Dec ", ">  5 Dec 09:00:00"},
        {1, "Sat Dec  5 09:00:00 2026", "----------  Sat  5 Dec 26", "> 09:00:00"},
        {1, "Fri Jan  1 00:00:05 2027", "----------  Fri  1 Jan 27", "> 00:00:05"},
        // Only 1 selects the dashed style.
        {2, "Thu Dec 31 23:30:00 2026", "> 31 Dec ", "> 31 Dec 23:30:00"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.watermark);
        reset_call_state();
        call.log_style = each.style;
        call.watermark = watermark_of(each.watermark);
        build_search_keys();
        EXPECT_EQ(call.day_key, each.day_key);
        EXPECT_EQ(call.time_key, each.time_key);
    }
}

// What each style takes for a line of the watermark's day, of a later day, or at or after the
// watermark's time, with the watermark at Fri Dec 18 23:10:05.
TEST(LogLines, AreDatedByTheirOwnStylesLinesOnly) {
    struct Case {
        std::int16_t style;
        const char* piece;
        bool opens_day;
        bool later_day;
        bool at_or_after;
    };
    const Case cases[] = {
        {1, "----------  Fri 18 Dec 26 BBS\n", true, false, false},
        {1, "----------  fri 18 dec 26 BBS\n", true, false, false},
        {1, "----------  Sat 19 Dec 26 BBS\n", false, true, false},
        // A time stamp of the other style names no day in the dashed one.
        {1, "> 19 Dec 00:10:00 Upload [Z] C:\\UP\\A.TXT\n", false, false, false},
        {1, "> 23:10:05 Upload [Z] C:\\UP\\A.TXT\n", false, false, true},
        {1, "> 23:10:04 Upload [Z] C:\\UP\\A.TXT\n", false, false, false},
        {1, "> 23:10", false, false, false},  // a piece that ends early sorts before the key
        {0, "> 18 Dec 23:10:05 Upload [Z] C:\\UP\\A.TXT\n", true, false, true},
        {0, "> 18 dec 23:10:05 Upload [Z] C:\\UP\\A.TXT\n", true, false, true},
        {0, "> 18 Dec 23:10:04 Upload [Z] C:\\UP\\A.TXT\n", true, false, false},
        {0, "> 19 dec 00:10:00 Upload [Z] C:\\UP\\A.TXT\n", false, true, true},
        {0, ">  1 Jan 00:10:00\n", false, true, false},
        // A dashed day line names no day in the other style.
        {0, "----------  Sat 19 Dec 26 BBS\n", false, false, false},
        // Shapes that are no time stamp: a blank only in the day's first digit, digits and
        // letters where the shape has them, the stamp whole.
        {0, "> 2  Dec 00:10:00\n", false, false, true},
        {0, "> 19 D3c 00:10:00\n", false, false, true},
        {0, "> 19 Dec 0a:10:00\n", false, false, true},
        {0, "> 19 Dec 00:10\n", false, false, true},
        {0, "+ 19 Dec 00:10:00\n", false, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.piece);
        reset_call_state();
        call.log_style = each.style;
        call.watermark = watermark_of("Fri Dec 18 23:10:05 2026");
        build_search_keys();
        EXPECT_EQ(opens_watermark_day(each.piece), each.opens_day);
        EXPECT_EQ(of_a_later_day(each.piece), each.later_day);
        EXPECT_EQ(stamped_at_or_after_watermark(each.piece), each.at_or_after);
    }
}

TEST(UploadLines, HoldTheMarkerAndThePathAfterTheFirstBracket) {
    struct Case {
        const char* piece;
        bool upload;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"> 18 Dec 23:30:00 Upload [Zmodem] C:\\UP\\A.TXT\n", true, "C:\\UP\\A.TXT"},
        {"> 23:30:00 Upload [Z] C:\\UP\\A.TXT\n", true, "C:\\UP\\A.TXT"},
        {"> 23:30:00 Upload [Z] C:\\UP\\A]B.TXT\n", true, "C:\\UP\\A]B.TXT"},
        // A piece cut from a longer line has no line feed: its last character goes.
        {"> 23:30:00 Upload [Z] C:\\UP\\LONG.TXT", true, "C:\\UP\\LONG.TX"},
        {"> 23:30:00 Upload [Z] C:\\UP\\A?.TXT\n", true, std::nullopt},
        {"> 23:30:00 Upload [Z]\n", true, std::nullopt},
        {"> 23:30:00 Upload [Z] \n", true, std::nullopt},
        {"> 23:30:00 Uploaded [Z] C:\\UP\\A.TXT\n", false, "C:\\UP\\A.TXT"},
        {"> 23:30:00 UPLOAD [Z] C:\\UP\\A.TXT\n", false, "C:\\UP\\A.TXT"},
        {"> 23:30:00 Upload of C:\\UP\\A.TXT\n", true, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.piece);
        EXPECT_EQ(is_upload_line(each.piece), each.upload);
        EXPECT_EQ(upload_path_of(each.piece), each.path);
    }
}

}  // namespace
