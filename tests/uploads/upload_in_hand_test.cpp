/*
 * Tests how an upload's path is split and how the watermark, the start time of the previous run,
 * is kept in RA-UDUP.DAT. update_watermark() takes the time from that file, or today's midnight if
 * it holds no complete record, puts it into call.watermark with a day and a time key in the form
 * that call.log_style asks for, and leaves this run's start in the file. The clock and log_style
 * therefore have to be set before the call. The last test checks that the log lines take their
 * date from the same watermark.
 */
#include "uploads/upload_in_hand.h"

#include <gtest/gtest.h>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stdout_capture.h"
#include "tests/uploads/upload_board.h"
#include "uploads/upload_texts.h"
#include "uploads/watermark.h"

namespace {

// These match the texts only in UTC, which the fixture sets as the time zone.
constexpr std::int32_t sat_19_dec_2026_14h = 1797688800;  // Sat Dec 19 14:00:00 2026 UTC
constexpr std::int32_t sat_5_dec_2026_9h = 1796461200;    // Sat Dec  5 09:00:00 2026 UTC

// The directory keeps its last backslash and the extension its dot, so the three parts joined give
// the path again, with its case unchanged and with or without a drive.
TEST(TakeUpload, SplitsThePathAsTheLogSpellsIt) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\UPLOAD\\FOO.ZIP", "C:\\UPLOAD\\", "FOO", ".ZIP"},
        {"C:\\UPLOAD\\README", "C:\\UPLOAD\\", "README", ""},
        {"\\UPLOAD\\FOO.ZIP", "\\UPLOAD\\", "FOO", ".ZIP"},
        {"c:\\up\\sub\\foo.Zip", "c:\\up\\sub\\", "foo", ".Zip"},
    };
    for (const Case& each : cases) {
        // Clears what the previous row left: README has no extension, and a ".ZIP" kept from
        // FOO.ZIP would be wrong.
        reset_call_state();
        call.upload_path = each.path;
        take_upload();
        EXPECT_EQ(call.upload_dir, each.dir);
        EXPECT_EQ(call.upload_name, each.name);
        EXPECT_EQ(call.upload_ext, each.ext);
    }
}

using Watermark = UploadBoard;

TEST_F(Watermark, AFirstRunStartsAtMidnightAndLeavesThisRunsStartInTheFile) {
    set_fake_time(sat_19_dec_2026_14h);
    call.log_style = 1;
    update_watermark();
    // The length is given because the text ends in a NUL, which a plain literal would lose: 24
    // characters of time, a newline and the NUL make 26. In the file CR LF stands for the newline,
    // which makes 27.
    EXPECT_EQ(call.watermark, std::string("Sat Dec 19 00:00:00 2026\n\0", 26));
    EXPECT_EQ(call.day_key, "----------  Sat 19 Dec 26");
    EXPECT_EQ(call.time_key, "> 00:00:00");
    EXPECT_EQ(read_text(board / "RA-UDUP.DAT"), std::string("Sat Dec 19 14:00:00 2026\r\n\0", 27));
}

TEST_F(Watermark, ReadsThePreviousStartBackAndBuildsTheKeysFromIt) {
    write_file(board / "RA-UDUP.DAT", std::string_view("Fri Dec 18 23:10:05 2026\r\n\0", 27));
    // The clock says the 19th and the file the 18th, so the keys show which of the two they were
    // built from.
    set_fake_time(sat_19_dec_2026_14h);
    update_watermark();
    EXPECT_EQ(call.watermark, std::string("Fri Dec 18 23:10:05 2026\n\0", 26));
    EXPECT_EQ(call.day_key, "> 18 Dec ");
    EXPECT_EQ(call.time_key, "> 18 Dec 23:10:05");

    // The day of a month's first days is a blank and the digit, at midnight and read back.
    set_fake_time(sat_5_dec_2026_9h);
    // Removing the file forces another first run; the plain name works because the board is the
    // working directory. That run starts at midnight but writes 09:00:00, which the next call
    // reads back.
    std::remove("RA-UDUP.DAT");
    update_watermark();
    EXPECT_EQ(call.watermark, std::string("Sat Dec  5 00:00:00 2026\n\0", 26));
    call.log_style = 1;
    update_watermark();
    EXPECT_EQ(call.watermark, std::string("Sat Dec  5 09:00:00 2026\n\0", 26));
    EXPECT_EQ(call.time_key, "> 09:00:00");
}

TEST_F(Watermark, AShortOrIncompleteFileCountsAsAFirstRun) {
    const std::string_view broken[] = {
        std::string_view("Fri Dec 18 23:10:05 2026\r\n", 26),   // no NUL
        std::string_view("Fri Dec 18 23:10:05 2026\r\nX", 27),  // something else at its place
        std::string_view("Fri Dec 18", 10),
        std::string_view("", 0),
    };
    for (std::string_view bytes : broken) {
        // Each round has to write its broken file anew, because update_watermark() leaves a
        // complete one behind.
        write_file(board / "RA-UDUP.DAT", bytes);
        set_fake_time(sat_19_dec_2026_14h);
        update_watermark();
        EXPECT_EQ(call.watermark, std::string("Sat Dec 19 00:00:00 2026\n\0", 26));
    }
}

// The new watermark replaces the old one in one step: a reader that had the old file open
// still reads the old time text whole, and no work file is left beside it. A door stopped
// halfway so never leaves an empty watermark, which would start the next check at midnight.
TEST_F(Watermark, TheNewStartReplacesTheOldInOneStep) {
    const std::string old_mark("Fri Dec 18 23:10:05 2026\r\n\0", 27);
    write_file(board / "RA-UDUP.DAT", old_mark);
    // The stream is opened before the update but read only after it. If the file were rewritten in
    // place, the read would deliver the new time; a file put in its place leaves the open one
    // untouched.
    std::FILE* earlier = std::fopen((board / "RA-UDUP.DAT").c_str(), "rb");
    ASSERT_NE(earlier, nullptr);
    set_fake_time(sat_19_dec_2026_14h);
    update_watermark();
    char held[64] = {};
    std::size_t got = std::fread(held, 1, sizeof held, earlier);
    std::fclose(earlier);
    EXPECT_EQ(std::string(held, got), old_mark);
    EXPECT_EQ(read_text(board / "RA-UDUP.DAT"), std::string("Sat Dec 19 14:00:00 2026\r\n\0", 27));
    // Looks for a leftover work file by the start of its name, leaving out the watermark itself.
    for (const auto& entry : std::filesystem::directory_iterator(board.path))
        EXPECT_FALSE(entry.path().filename().string().starts_with("RA-UDUP.D") &&
                     entry.path().filename() != "RA-UDUP.DAT")
            << entry.path();
}

TEST_F(Watermark, SkippingVerificationMovesTheWatermarkAndEndsTheDoor) {
    write_file(board / "RA-UDUP.DAT", std::string_view("Fri Dec 18 23:10:05 2026\r\n\0", 27));
    set_fake_time(sat_19_dec_2026_14h);
    call.skip_verification = 1;
    StdoutCapture screen;
    // The exception ends the door only after the file was written, as the last check shows, so
    // uploads logged before this run are not looked at by the next one.
    EXPECT_THROW(update_watermark(), FatalEnd);
    EXPECT_EQ(screen.text(), "\x1b[0m");
    EXPECT_EQ(read_text(board / "RA-UDUP.DAT"), std::string("Sat Dec 19 14:00:00 2026\r\n\0", 27));
}

TEST_F(Watermark, LogLinesAreDatedWithTheWatermark) {
    // Set by hand, without a clock or a file, so the date in the lines can come from nowhere else.
    // The time of day is left out of them.
    call.watermark = std::string("Sat Dec 19 05:45:00 2026\n\0", 26);
    hand("C:\\UPLOADS\\FOO.ZIP");
    EXPECT_EQ(newupl_line(), "FOO.ZIP \t Jane Uploader                        Sat Dec 19 2026\n");
    EXPECT_EQ(radupli_line(duplicate),
              "FOO.ZIP\tJane Uploader                         double Sat Dec 19 2026\n");
    // A 40-character name is written uncut and still keeps one blank before the next word.
    call.user_name = std::string(40, 'N');
    EXPECT_EQ(radupli_line(unwanted),
              "FOO.ZIP\t" + std::string(40, 'N') + " refused Sat Dec 19 2026\n");
}

}  // namespace
