/*
 * Runs the whole log scan on a board with a single uploads area and judges it by what it leaves
 * behind: newupl.log, radupli.log, the files on drive C:, the new watermark and the bytes sent to
 * the screen. A test usually calls upload() for the files, watermark() for the previous start and
 * log() for the BBS log, and then scan(). The clock stands at 14:00 on 19 December, so that time
 * is the watermark after a run. Where a test needs a refusal, UNWANTED.FIL lists .EXE.
 */
#include "uploads/upload_log_scan.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "door/door_exits.h"
#include "tests/support/fake_clock.h"
#include "tests/support/path_for.h"
#include "tests/support/small_disk.h"
#include "tests/support/stdout_capture.h"
#include "tests/uploads/upload_board.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t sat_19_dec_2026_14h = 1797688800;

// Google Test builds a new fixture for each test, so the listing starts empty and grows only with
// that test's upload() calls.
struct Scan : UploadBoard {
    std::string listed;  // the uploads area's files.bbs

    void SetUp() override {
        // The base set-up has to come first: it resets the call record and creates drive C:, and
        // the lines below fill in both.
        UploadBoard::SetUp();
        set_fake_time(sat_19_dec_2026_14h);
        call.log_path = "C:\\RA\\RA.LOG";
        areas({{"C:\\UP", "", 0}});
    }
    // Replaces the whole log, so a second call in one test does not keep the earlier lines.
    void log(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        put("C:\\RA\\RA.LOG", std::string_view(text));
    }
    void watermark(std::string_view text) {
        // The NUL is part of the record; without it the file would count as a first run and the
        // scan would start at midnight. It is added as a string of one character because a "\0"
        // literal would append nothing.
        write_file(board / "RA-UDUP.DAT", std::string(text) + "\r\n" + std::string(1, '\0'));
    }
    // An upload on disk with a description long enough to pass.
    void upload(const std::string& name) {
        put("C:\\UP\\" + name, "contents of " + name);
        // The description check counts what follows the base name, and this text is far beyond the
        // 14 characters it asks for. The list is written again in full with each new upload.
        listed += name + "      a description that is long enough\r\n";
        put("C:\\UP\\files.bbs", std::string_view(listed));
    }
    // Runs the scan with its screen caught; the screen's bytes.
    std::string scan() {
        StdoutCapture screen;
        scan_upload_log();
        return screen.text();
    }
    // The names newupl.log accepted, one per line.
    std::string accepted() {
        // Each name is followed by a blank, in the order of the log, which is why the expected
        // texts end in one. If newupl.log does not exist, no line is read and the result is empty.
        std::ifstream in(board / "newupl.log");
        std::string line, names;
        while (std::getline(in, line)) names += line.substr(0, line.find(' ')) + " ";
        return names;
    }
};

TEST_F(Scan, StartsAtTheWatermarkAndTakesEveryLaterDayInEitherStyle) {
    // Files for all five names are on disk in each case, including those expected to be left out.
    // An absent name is therefore due to its time in the log and not to a file that was not found.
    for (const char* name : {"OLD.TXT", "EARLY.TXT", "AT.TXT", "LATE.TXT", "NEXT.TXT"})
        upload(name);
    struct Case {
        const char* name;
        std::int16_t style;
        // No value means that there is no RA-UDUP.DAT, which makes the case a first run.
        std::optional<std::string> watermark;
        std::vector<std::string> log;
        const char* expected;
    };
    // Style 0 has the date in each line, style 1 has day lines with bare times below them. In
    // both, the scan first has to meet the watermark's day, then takes uploads from its time on,
    // and takes whatever follows once a later day begins. In the first case 23:10:04 is left out,
    // 23:10:05 equals the watermark and is taken, and 00:10:00 counts although it is the smaller
    // time, because its day is later.
    const Case cases[] = {
        {"other style: from the watermark's time on, and the next day",
         0,
         "Fri Dec 18 23:10:05 2026",
         {"> 17 Dec 23:50:00 Upload [Z] C:\\UP\\OLD.TXT",
          "> 18 Dec 23:10:04 Upload [Z] C:\\UP\\EARLY.TXT",
          "> 18 Dec 23:10:05 Upload [Z] C:\\UP\\AT.TXT",
          "> 18 Dec 23:30:00 Upload [Z] C:\\UP\\LATE.TXT",
          "> 19 Dec 00:10:00 Upload [Z] C:\\UP\\NEXT.TXT"},
         "AT.TXT LATE.TXT NEXT.TXT "},
        {"other style: nothing of the day after the watermark's time, then the next day",
         0,
         "Fri Dec 18 23:59:00 2026",
         {"> 18 Dec 23:58:00 Upload [Z] C:\\UP\\OLD.TXT",
          "> 18 Dec 23:58:59 Upload [Z] C:\\UP\\EARLY.TXT",
          "> 19 Dec 00:00:01 Upload [Z] C:\\UP\\NEXT.TXT",
          "> 19 Dec 23:59:30 Upload [Z] C:\\UP\\LATE.TXT"},
         "NEXT.TXT LATE.TXT "},
        // ">  1 Dec" sorts before "> 30 Nov", the day written with a blank as in the keys, or
        // with a 0.
        {"other style: across a month's end",
         0,
         "Mon Nov 30 22:00:00 2026",
         {"> 30 Nov 21:00:00 Upload [Z] C:\\UP\\OLD.TXT",
          ">  1 Dec 00:05:00 Upload [Z] C:\\UP\\NEXT.TXT",
          "> 02 Dec 08:00:00 Upload [Z] C:\\UP\\LATE.TXT"},
         "NEXT.TXT LATE.TXT "},
        {"other style: across a year's end",
         0,
         "Thu Dec 31 23:30:00 2026",
         {"> 31 Dec 22:00:00 Upload [Z] C:\\UP\\OLD.TXT",
          "> 31 Dec 23:29:59 Upload [Z] C:\\UP\\EARLY.TXT",
          ">  1 Jan 00:00:05 Upload [Z] C:\\UP\\NEXT.TXT",
          ">  1 Jan 09:00:00 Upload [Z] C:\\UP\\LATE.TXT"},
         "NEXT.TXT LATE.TXT "},
        // Only a time stamp names a day: another line, whatever it begins with, leaves the scan
        // in the watermark's day.
        {"other style: a line without a time stamp is no later day",
         0,
         "Sat Dec 19 10:00:00 2026",
         {"> 19 Dec 09:00:00 Upload [Z] C:\\UP\\OLD.TXT", ">  Upload [Z] C:\\UP\\EARLY.TXT",
          "> 1 Dec 09:00:01 Upload [Z] C:\\UP\\EARLY.TXT",
          "  20 Dec 09:00:02 Upload [Z] C:\\UP\\EARLY.TXT",
          "> 19 Dec 10:00:00 Upload [Z] C:\\UP\\AT.TXT"},
         "AT.TXT "},
        // A first run starts at today's midnight: the day line of the 19th, then its first time
        // line.
        {"dashed style: a first run",
         1,
         std::nullopt,
         {"----------  Fri 18 Dec 26 BBS", "> 23:59:00 Upload [Z] C:\\UP\\OLD.TXT",
          "----------  Sat 19 Dec 26 BBS", "+ 00:00:01 Upload [Z] C:\\UP\\EARLY.TXT",
          "> 00:00:02 Upload [Z] C:\\UP\\AT.TXT", "> 09:00:00 Upload [Z] C:\\UP\\LATE.TXT"},
         "AT.TXT LATE.TXT "},
        // The next day's day line is past the watermark, whatever the times after it say; the
        // watermark's own day line again (the BBS started anew) is not.
        {"dashed style: across midnight",
         1,
         "Fri Dec 18 23:59:00 2026",
         {"----------  Fri 18 Dec 26 BBS", "> 23:58:00 Upload [Z] C:\\UP\\OLD.TXT",
          "----------  FRI 18 DEC 26 BBS", "> 23:58:30 Upload [Z] C:\\UP\\EARLY.TXT",
          "----------  Sat 19 Dec 26 BBS", "> 00:10:00 Upload [Z] C:\\UP\\NEXT.TXT",
          "> 23:59:30 Upload [Z] C:\\UP\\LATE.TXT"},
         "NEXT.TXT LATE.TXT "},
        {"dashed style: across a month's end",
         1,
         "Mon Nov 30 22:00:00 2026",
         {"----------  Mon 30 Nov 26 BBS", "> 21:00:00 Upload [Z] C:\\UP\\OLD.TXT",
          "----------  Tue  1 Dec 26 BBS", "> 00:05:00 Upload [Z] C:\\UP\\NEXT.TXT",
          "----------  Wed  2 Dec 26 BBS", "> 08:00:00 Upload [Z] C:\\UP\\LATE.TXT"},
         "NEXT.TXT LATE.TXT "},
        {"dashed style: across a year's end",
         1,
         "Thu Dec 31 23:30:00 2026",
         {"----------  Thu 31 Dec 26 BBS", "> 23:29:59 Upload [Z] C:\\UP\\EARLY.TXT",
          "----------  Fri  1 Jan 27 BBS", "> 00:00:05 Upload [Z] C:\\UP\\NEXT.TXT",
          "> 23:30:00 Upload [Z] C:\\UP\\LATE.TXT"},
         "NEXT.TXT LATE.TXT "},
        // Before the watermark's day line no day line counts: it is an earlier day.
        {"dashed style: the days before the watermark's",
         1,
         "Sat Dec 19 10:00:00 2026",
         {"----------  Thu 17 Dec 26 BBS", "> 11:00:00 Upload [Z] C:\\UP\\OLD.TXT",
          "----------  Fri 18 Dec 26 BBS", "> 12:00:00 Upload [Z] C:\\UP\\EARLY.TXT",
          "----------  Sat 19 Dec 26 BBS", "> 10:00:00 Upload [Z] C:\\UP\\AT.TXT"},
         "AT.TXT "},
        // The watermark's day is not in the log: nothing is checked.
        {"other style: the watermark's day purged from the log",
         0,
         "Thu Dec 17 10:00:00 2026",
         {"> 18 Dec 23:30:00 Upload [Z] C:\\UP\\LATE.TXT"},
         ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Both files outlive a run: newupl.log would still hold the names of the case before, and
        // RA-UDUP.DAT would turn a first run into an ordinary one.
        fs::remove(board / "newupl.log");
        fs::remove(board / "RA-UDUP.DAT");
        if (each.watermark) watermark(*each.watermark);
        call.log_style = each.style;
        log(each.log);
        scan();
        EXPECT_EQ(accepted(), each.expected);
        // The watermark moves in each case, even in the last one, where no upload is accepted.
        EXPECT_EQ(read_text(board / "RA-UDUP.DAT"),
                  std::string("Sat Dec 19 14:00:00 2026\r\n\0", 27));
    }
}

TEST_F(Scan, PassesOverLinesThatNameNoUploadOnDisk) {
    // TWO.TXT and STAR.TXT exist so that the lines naming them fail by their form alone: if
    // "S*.TXT" were expanded, it would find STAR.TXT.
    for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT", "STAR.TXT"}) upload(name);
    watermark("Sat Dec 19 00:00:00 2026");
    log({"> 19 Dec 05:00:00 Upload [Z] C:\\UP\\ONE.TXT",
         "> 19 Dec 05:00:01 upload [Z] C:\\UP\\TWO.TXT",   // another case
         "> 19 Dec 05:00:02 Upload",                       // at the very end
         "> 19 Dec 05:00:03 Upload of C:\\UP\\TWO.TXT",    // no "]"
         "> 19 Dec 05:00:04 Upload [Z]",                   // nothing after it
         "> 19 Dec 05:00:05 Upload [Z] C:\\UP\\GONE.TXT",  // no such file
         "> 19 Dec 05:00:06 Upload [Z] C:\\UP\\S*.TXT",    // wildcards name no file
         "> 19 Dec 05:00:07 Upload [Z] C:\\UP\\" + std::string(60, 'X') +
             "THREE.TXT",  // longer than a piece
         "> 19 Dec 05:00:08 Upload [Z] C:\\UP\\THREE.TXT"});
    std::string screen = scan();
    EXPECT_EQ(accepted(), "ONE.TXT THREE.TXT ");
    // The next upload found takes the next slot and count.
    EXPECT_NE(screen.find("\x1b[8;31H<w> 2 >    THREE.TXT "), std::string::npos) << screen;
    // Lines that are passed over use up neither a slot nor a number, so two uploads give no third
    // count.
    EXPECT_EQ(screen.find(" 3 > "), std::string::npos);
}

TEST_F(Scan, AnUploadLoggedTwiceIsGoneTheSecondTimeAfterItsRefusal) {
    upload("BAD.EXE");
    upload("GOOD.TXT");
    write_file(board / "UNWANTED.FIL", ".EXE\r\n");
    watermark("Sat Dec 19 05:00:00 2026");
    // The first line's refusal deletes BAD.EXE, so the third line names a file that is gone. If an
    // outdated listing still showed it, radupli.log would have a second line and the screen a
    // third count.
    log({"> 19 Dec 06:00:00 Upload [Z] C:\\UP\\BAD.EXE",
         "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\GOOD.TXT",
         "> 19 Dec 06:00:02 Upload [Z] C:\\UP\\BAD.EXE"});
    // Old enough that the door keeps the area's listing: its own deletion must still show.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string screen = scan();
    EXPECT_EQ(read_text(board / "radupli.log"),
              "BAD.EXE\tJane Uploader                        refused Sat Dec 19 2026\r\n");
    EXPECT_EQ(accepted(), "GOOD.TXT ");
    EXPECT_EQ(screen.find(" 3 > "), std::string::npos);
}

TEST_F(Scan, SixteenUploadsFillTheFifteenSlotsAndStartAgain) {
    std::vector<std::string> lines;
    // The lines share one time stamp, later than the watermark, so the order of the accepted names
    // can only come from the order in the log.
    for (int n = 1; n <= 16; ++n) {
        std::string name = "UP" + std::to_string(n) + ".TXT";
        upload(name);
        lines.push_back("> 19 Dec 06:00:00 Upload [Zmodem] C:\\UP\\" + name);
    }
    watermark("Sat Dec 19 05:00:00 2026");
    log(lines);
    std::string screen = scan();
    // Each slot's place, then the count and the name right-aligned in 8 columns.
    const char* const slots[] = {
        "\x1b[8;6H<w> 1 >      UP1.TXT ",  "\x1b[8;31H<w> 2 >      UP2.TXT ",
        "\x1b[8;56H<w> 3 >      UP3.TXT ", "\x1b[9;6H<w> 4 >      UP4.TXT ",
        "\x1b[12;6H<w>13 >     UP13.TXT ", "\x1b[12;56H<w>15 >     UP15.TXT ",
        "\x1b[8;6H<w>16 >     UP16.TXT "};
    // Three columns, at 6, 31 and 56, and five rows, 8 to 12, make the fifteen slots, filled row
    // by row. Upload 13 is the first of the fifth row, 12;6, and upload 15 the last, 12;56. Upload
    // 16 goes back to 8;6 and writes over the first, while its count goes on.
    for (const char* slot : slots) EXPECT_NE(screen.find(slot), std::string::npos) << slot;
    EXPECT_EQ(accepted(),
              "UP1.TXT UP2.TXT UP3.TXT UP4.TXT UP5.TXT UP6.TXT UP7.TXT UP8.TXT UP9.TXT "
              "UP10.TXT UP11.TXT UP12.TXT UP13.TXT UP14.TXT UP15.TXT UP16.TXT ");
}

TEST_F(Scan, RefusedUploadsGoToTheRefusalAndTheRestToTheAcceptedLog) {
    upload("GOOD.TXT");
    upload("BAD.EXE");
    write_file(board / "UNWANTED.FIL", ".EXE\r\n");
    // This empties the field in the call record; the next line calls the fixture's function, which
    // writes the file. The date in both logs must then come from the file.
    call.watermark.clear();
    watermark("Sat Dec 19 05:00:00 2026");
    log({"> 19 Dec 06:00:00 Upload [Z] C:\\UP\\BAD.EXE",
         "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\GOOD.TXT"});
    scan();
    EXPECT_EQ(read_text(board / "newupl.log"),
              "GOOD.TXT \t Jane Uploader                        Sat Dec 19 2026\r\n");
    EXPECT_EQ(read_text(board / "radupli.log"),
              "BAD.EXE\tJane Uploader                        refused Sat Dec 19 2026\r\n");
    // A refusal also deletes the upload from its area, besides logging it.
    EXPECT_FALSE(fs::exists(on_drive("C:\\UP\\BAD.EXE")));
}

TEST_F(Scan, AnAcceptedLogThatCannotBeWrittenIsReportedOnceAndTheScanGoesOn) {
    // A directory of this name cannot be opened for writing, so the accepted log fails from the
    // start of the run.
    fs::create_directory(board / "newupl.log");
    upload("ONE.TXT");
    upload("TWO.TXT");
    upload("BAD.EXE");
    write_file(board / "UNWANTED.FIL", ".EXE\r\n");
    watermark("Sat Dec 19 05:00:00 2026");
    log({"> 19 Dec 06:00:00 Upload [Z] C:\\UP\\ONE.TXT",
         "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\TWO.TXT",
         "> 19 Dec 06:00:02 Upload [Z] C:\\UP\\BAD.EXE"});
    std::string screen = scan();
    std::size_t first = screen.find("Unable to write newupl.log");
    EXPECT_NE(first, std::string::npos);
    // Searching on from just after the first message finds a second one, if there is any. Two
    // uploads are accepted here, so a message for each would show.
    EXPECT_EQ(screen.find("Unable to write newupl.log", first + 1), std::string::npos);
    // The refusal of the last upload is still carried out, which shows that the scan went on past
    // the failure.
    EXPECT_FALSE(fs::exists(on_drive("C:\\UP\\BAD.EXE")));
}

TEST_F(Scan, ALogThatCannotBeReadEndsTheDoorAfterTheWatermarkMoved) {
    watermark("Sat Dec 19 05:00:00 2026");
    StdoutCapture screen;
    // log() was not called, so there is no RA.LOG to read. By the time the scan finds this out,
    // the watermark is already written and newupl.log exists, as the checks below show.
    EXPECT_THROW(scan_upload_log(), FatalEnd);
    EXPECT_EQ(screen.text(), "\x1b[0m\x1b[2J\nUnable to read C:\\RA\\RA.LOG\n\n");
    EXPECT_EQ(read_text(board / "RA-UDUP.DAT"), std::string("Sat Dec 19 14:00:00 2026\r\n\0", 27));
    EXPECT_TRUE(fs::exists(board / "newupl.log"));
}

// The archiver is stopped, and the upload it was testing is neither accepted nor refused.
TEST_F(Scan, ATerminationSignalStopsTheScanAtTheUploadInHand) {
    // Must come before the script sends its signal: without a handler, SIGTERM would end the test
    // program itself.
    signals_install();
    // An archiver that asks the door to end while it tests the first upload, and tests on.
    const fs::path bin = board / "bin";
    fs::create_directories(bin);
    std::ofstream script(bin / "pkunzip");
    // $PPID is the process that started the script, here the test program running the scan. exec
    // lets sleep take over the script's own process, so stopping the archiver stops the sleep too;
    // a scan that merely waited would hang for 1000 seconds.
    script << "#!/bin/sh\nkill -TERM $PPID\nexec sleep 1000\n";
    script.close();
    fs::permissions(bin / "pkunzip", fs::perms::owner_all);
    // Held in an optional so that it can be ended right after the scan, before the checks.
    std::optional<PathFor> fakes(bin);
    upload("FIRST.ZIP");
    upload("SECOND.TXT");
    watermark("Sat Dec 19 05:00:00 2026");
    log({"> 19 Dec 06:00:00 Upload [Z] C:\\UP\\FIRST.ZIP",
         "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\SECOND.TXT"});
    scan();
    fakes.reset();
    // Read before signals_reset(), which clears the pending signal.
    EXPECT_TRUE(end_signal_pending());
    signals_reset();
    EXPECT_EQ(accepted(), "");
    EXPECT_FALSE(fs::exists(board / "radupli.log"));
    // Neither log names FIRST.ZIP and the file is still there, so a stopped archiver was not taken
    // for one that found damage. SECOND.TXT, which would have passed, was not reached.
    EXPECT_TRUE(fs::exists(on_drive("C:\\UP\\FIRST.ZIP")));
}

// newupl.log on a disk that is full: each accepted upload's line is missing whole, and the
// operator reads which; once there is room again, the next run's line starts a line.
TEST_F(Scan, AcceptedLinesAFullDiskCannotTakeLeaveTheLogAsItWasAndAreReported) {
    SmallDisk disk(64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    // Ten bytes short of a page, the log has room for the start of a new line but not for its end.
    // A write on the full disk could therefore succeed in part, and that part must not stay in the
    // log.
    const std::string old = whole_lines(disk_page_bytes() - 10);
    write_file(disk / "newupl.log", old);
    // Only newupl.log lies on the small disk, through this link. The uploads, the BBS log and the
    // watermark stay on the board's own disk and can still be written.
    fs::create_symlink(disk / "newupl.log", board / "newupl.log");
    // Has to follow the writing of the old log, which needs room itself.
    disk.fill();
    upload("ONE.TXT");
    upload("TWO.TXT");
    watermark("Sat Dec 19 05:00:00 2026");
    log({"> 19 Dec 06:00:00 Upload [Z] C:\\UP\\ONE.TXT",
         "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\TWO.TXT"});
    std::string screen = scan();
    EXPECT_EQ(read_text(disk / "newupl.log"), old);
    for (const char* name : {"ONE.TXT", "TWO.TXT"}) {
        EXPECT_NE(screen.find("Unable to write newupl.log: the line of " + std::string(name) +
                              " is missing"),
                  std::string::npos)
            << name;
    }

    // Gives the disk its room back for the second run.
    fs::remove(disk / "FILLER");
    upload("THREE.TXT");
    // The first run left 14:00:00 as the watermark, so this line has to be later; at 06:00 it
    // would be passed over. log() has also dropped the two earlier lines.
    log({"> 19 Dec 14:00:01 Upload [Z] C:\\UP\\THREE.TXT"});
    screen = scan();
    EXPECT_EQ(screen.find("Unable to write"), std::string::npos);
    // The new line follows the old text directly. A piece left over from ONE.TXT or TWO.TXT would
    // stand between them.
    EXPECT_EQ(read_text(disk / "newupl.log"),
              old + "THREE.TXT \t Jane Uploader                        Sat Dec 19 2026\r\n");
}

}  // namespace
