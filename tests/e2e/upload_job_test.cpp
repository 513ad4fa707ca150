// The upload check of the real door on boards on disk, the archives tested by the
// real archivers through the wrappers of the DOS archivers' names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/path_for.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"
#include "tools/sample_archives.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    return read_text(path);
}

// RA-UDUP.DAT as the door writes it for a moment: its time text in local time, CR LF, NUL.
std::string watermark_of(std::time_t moment) {
    // Local time is converted here because the door writes its own text in local time. The 24
    // characters of the date and their NUL fit the 32-byte buffer; %e pads a one-digit day with a
    // space, so the length stays 24.
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    // The NUL is added as a string of one character, since a literal "\r\n\0" would end at its NUL
    // when appended. The result is 24 + 2 + 1 = 27 bytes.
    return std::string(text) + "\r\n" + std::string(1, '\0');
}

// A system log of one style that runs from the last day of 2026 into the first of 2027.
struct YearsEnd {
    const char* name;
    // Goes into the board's configuration, so it must agree with the form of the lines in log.
    std::uint8_t log_style;
    std::string log;
};

// GoogleTest finds this by its name and prints the case with it instead of dumping the struct's
// bytes.
void PrintTo(const YearsEnd& tested, std::ostream* out) {
    *out << tested.name;
}

class LogAcrossTheYearsEnd : public ::testing::TestWithParam<YearsEnd> {};

// One upload passes and four fail, each for a different reason, so a single run shows the screen,
// both logs, the rewritten list, the deletions and the corrected counters agreeing with one
// another.
TEST(UploadJob, ChecksTheSampleBoardsUploadsAcceptingOneAndRefusingOneForEachReason) {
    PathFor wrappers(archiver_wrappers());
    TempDir board;
    ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
    const fs::path uploads = board / "drive_c" / "FILES" / "UPLOADS";
    // Taken before the door runs, because the door rewrites this list in place.
    const std::string list_before = slurp(uploads / "files.bbs");

    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}});
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));
    const std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);

    // The screen as the scan left it, before the exit path cleared it.
    Screen screen = render_screen(before_last(local, exit_clear_bytes), ScreenBytes::cp437);
    // Row, column and the 18 characters there. A name is set to the right in 12 columns, the
    // length of a full 8.3 name, after its number. The sixth slot must be blank: five uploads were
    // reported, and OLDGAME.ZIP, already in the list, is not one of them.
    const std::tuple<int, int, const char*> slots[] = {
        {8, 6, " 1 >  NEWTOOL.ZIP "}, {8, 31, " 2 >    PATCH.EXE "}, {8, 56, " 3 >   BROKEN.ZIP "},
        {9, 6, " 4 >   TETRIS.ARC "}, {9, 31, " 5 >     LOGO.GIF "}, {9, 56, "                  "}};
    for (auto [row, column, text] : slots) {
        EXPECT_EQ(text_at(screen, row, column, 18), text) << screen_dump(screen);
    }
    EXPECT_EQ(row_text(screen, 5), "") << "each notice is erased once its refusal is done";
    EXPECT_EQ(text_at(screen, 16, 71, 5), " 1845") << screen_dump(screen);
    // These two figures must match the words checked in EXITINFO.BBS below, 30 files and 2595 Kb.
    EXPECT_EQ(text_at(screen, 19, 40, 5), "   30");
    EXPECT_EQ(text_at(screen, 20, 40, 5), " 2595");
    // Searched in the raw output, not on the rendered screen, because each notice has been erased
    // by the time the scan ends.
    for (const char* notice : {" File PATCH.EXE > UNWANTED FILE ON THIS BOARD ",
                               " File BROKEN.ZIP > ARCHIVE CHECK FAILED !!!    ",
                               " File TETRIS.ARC > ALREADY EXISTING ON THE BBS ",
                               " File LOGO.GIF > DESCRIPTION INSUFFICIENT !! "}) {
        EXPECT_NE(local.find(notice), std::string::npos) << notice;
    }

    EXPECT_EQ(slurp(board / "newupl.log"),
              "NEWTOOL.ZIP \t Mary Walker                          Sat Dec 19 2026\r\n");
    // The lines come in the order of the slots. The reason is set to the right in seven columns,
    // so "double" has one more space before it than the others.
    EXPECT_EQ(slurp(board / "radupli.log"),
              "PATCH.EXE\tMary Walker                          refused Sat Dec 19 2026\r\n"
              "BROKEN.ZIP\tMary Walker                          bad CRC Sat Dec 19 2026\r\n"
              "TETRIS.ARC\tMary Walker                           double Sat Dec 19 2026\r\n"
              "LOGO.GIF\tMary Walker                          descrip Sat Dec 19 2026\r\n");
    // What remains once the four refused lines are gone. The comparison is exact, so the heading,
    // the older entry and the spacing must come through unchanged.
    const std::string kept =
        "-- New uploads, not yet sorted --\r\n"
        "OLDGAME.ZIP   An older game from last week, still a good one\r\n"
        "NEWTOOL.ZIP   A new text tool for the board, version 1.2\r\n";
    EXPECT_EQ(slurp(uploads / "files.bbs"), kept);
    // The backup is the list as it was before the last refusal.
    EXPECT_EQ(slurp(uploads / "files.bAK"), kept + "LOGO.GIF  Nice\r\n");
    // Guards the test's own expectation: the sample list really began with these lines, so the
    // door has removed text after them and altered nothing before.
    EXPECT_TRUE(list_before.starts_with(kept));
    // The work name under which a list is rewritten; it must not be left behind.
    EXPECT_FALSE(fs::exists(uploads / "files.bKK"));
    for (const char* gone : {"PATCH.EXE", "BROKEN.ZIP", "TETRIS.ARC", "LOGO.GIF"}) {
        EXPECT_FALSE(fs::exists(uploads / gone)) << gone;
    }
    EXPECT_TRUE(fs::exists(uploads / "NEWTOOL.ZIP"));
    EXPECT_TRUE(fs::exists(uploads / "OLDGAME.ZIP"));
    // The game that TETRIS.ARC doubles has another extension and lies in another area. Refusing
    // the double must not touch it.
    EXPECT_TRUE(fs::exists(board / "drive_c" / "FILES" / "GAMES" / "TETRIS.ZIP"));

    // The corrected counters went back to the BBS; the next check starts at this one.
    const Bytes exitinfo = read_file(board / "EXITINFO.BBS");
    // A refusal takes one file and its whole Kb off the uploads and adds the same Kb to today's
    // downloads. A 3000-byte file counts 2 Kb, so 900 uploaded and 120 today would become 898 and
    // 122.
    EXPECT_EQ(word_at(exitinfo, 377), 30);    // files uploaded
    EXPECT_EQ(word_at(exitinfo, 381), 2595);  // Kb uploaded
    EXPECT_EQ(word_at(exitinfo, 385), 155);   // Kb downloaded today
    std::string watermark = slurp(board / "RA-UDUP.DAT");
    EXPECT_EQ(watermark.size(), 27u);
    // Asks just for a time other than this one; the year's end test below compares the new
    // watermark with the moment of the run.
    EXPECT_NE(watermark.substr(0, 24), "Sat Dec 19 05:45:00 2026");
}

// With SIGCHLD ignored the system reaps children by itself, and waiting for one gives no exit
// status. The archiver's verdict would be lost, and a damaged archive could pass as sound, unless
// the door sets the signal back for itself.
TEST(UploadJob, StillRefusesADamagedArchiveWhenStartedWithChildSignalsIgnored) {
    PathFor wrappers(archiver_wrappers());
    TempDir board;
    ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
    // The program that starts the door ignores SIGCHLD, which its children inherit; the door is
    // its test build, whose pauses return at once.
    const fs::path starter = board / "ignoring-sigchld";
    {
        // The block closes the script before it is started, so its whole text is written by then.
        // An ignored signal stays ignored across exec, and exec keeps the process, so the exit
        // code the test waits for is the door's own.
        std::ofstream script(starter);
        script << "#!/bin/bash\ntrap '' CHLD\nexec '" << instant_pause_program << "' \"$@\"\n";
    }
    // A file made by ofstream has no execute permission.
    fs::permissions(starter, fs::perms::owner_all);
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}, .program = starter});
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));
    const std::string refused = slurp(board / "radupli.log");
    EXPECT_NE(refused.find("BROKEN.ZIP\tMary Walker                          bad CRC"),
              std::string::npos)
        << refused;
    EXPECT_FALSE(fs::exists(board / "drive_c" / "FILES" / "UPLOADS" / "BROKEN.ZIP"));
    // The sound archive must still be accepted: a lost exit status may not turn into a refusal of
    // everything either.
    EXPECT_EQ(slurp(board / "newupl.log"),
              "NEWTOOL.ZIP \t Mary Walker                          Sat Dec 19 2026\r\n");
}

// A shell would run the first name as a command substitution, and a program could take the second
// for options. One archive is damaged and the other sound, so such names go through both the
// refusal with its deletion and the acceptance.
TEST(UploadJob, AnUploadNamedLikeAShellCommandIsOnlyEverAFile) {
    PathFor wrappers(archiver_wrappers());
    TempDir board;
    write_board(board.path, typical_board());
    const fs::path up = board / "drive_c" / "UP";
    fs::create_directories(up);
    write_bytes(board / "FILES.RA", files_ra({{"C:\\UP", "", 10}}));
    write_bytes(up / "$(TOUCH).ZIP", damaged(stored_zip("A.TXT", std::string(2000, 'a')), 60));
    write_bytes(up / "-RF.ZIP", stored_zip("B.TXT", std::string(2000, 'b')));
    // Both descriptions are long enough, so the archive test alone decides between the two.
    write_text(up / "files.bbs",
               "$(TOUCH).ZIP  a description long enough to pass\r\n-RF.ZIP  a description long "
               "enough\r\n");
    write_text(board / "drive_c" / "RA" / "RA.LOG",
               "> 19 Dec 06:00:00 Upload [Z] C:\\UP\\$(TOUCH).ZIP\r\n"
               "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\-RF.ZIP\r\n");
    // The length is given because the text ends in a NUL, at which a view of the bare literal
    // would stop. Both log entries, at 06:00, are later than this 05:45.
    write_text(board / "RA-UDUP.DAT", std::string_view("Sat Dec 19 05:45:00 2026\r\n\0", 27));

    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}});
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));
    EXPECT_EQ(slurp(board / "radupli.log"),
              "$(TOUCH).ZIP\tJohn Caller                          bad CRC Sat Dec 19 2026\r\n");
    EXPECT_EQ(slurp(board / "newupl.log"),
              "-RF.ZIP \t John Caller                          Sat Dec 19 2026\r\n");
    EXPECT_FALSE(fs::exists(up / "$(TOUCH).ZIP"));
    EXPECT_TRUE(fs::exists(up / "-RF.ZIP"));
    for (const fs::path& dir : {board.path, up, fs::path(board / "drive_c")}) {
        EXPECT_FALSE(fs::exists(dir / "TOUCH")) << dir;
        EXPECT_FALSE(fs::exists(dir / "touch")) << dir;
    }
}

TEST(UploadJob, AMissingSystemLogLeavesItsMessageOnTheOperatorsScreen) {
    TempDir board;
    ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
    fs::remove(board / "drive_c" / "RA" / "RA.LOG");
    const std::string watermark_before = slurp(board / "RA-UDUP.DAT");

    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}});
    // The exit code is 0 here too, so the message on the screen is what tells the operator.
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));
    const std::string local = local_bytes(run);
    // The door ends here without its exit path, and the last thing on the screen says why.
    Screen screen = render_screen(local, ScreenBytes::cp437);
    bool shown = false;
    // The message may stand on any of the 25 rows, but must have its row to itself, as the whole
    // row is compared.
    for (int row = 1; row <= 25; ++row)
        shown |= row_text(screen, row) == "Unable to read C:\\RA\\RA.LOG";
    EXPECT_TRUE(shown) << screen_dump(screen);
    // These words belong to the exit path, which this ending skips.
    EXPECT_EQ(local.find("Thank you for calling"), std::string::npos) << printable(local);
    EXPECT_NE(slurp(board / "RA-UDUP.DAT"), watermark_before) << "the watermark still moves";
}

TEST(UploadJob, ARefusalPausesTenSecondsWhileACallerIsOnTheLine) {
    TempDir board;
    const fs::path up = write_uploads_board(
        board.path, {{"GAME.EXE", std::string(3000, 'x'),
                      "GAME.EXE  a game with a description long enough to pass\r\n"}});
    // The extension alone refuses the upload, so no archiver is needed and none adds its time to
    // the measurement.
    write_text(board / "UNWANTED.FIL", ".EXE\r\n");

    DoorRun run;
    // The other runs use pauses that return at once; this one needs the real ones, and a caller on
    // the line.
    start_door(run, {.board = board.path,
                     .args = {"U", "P1", "B2400"},
                     .line = CallerLine::pty,
                     .real_pauses = true});
    const std::string notice = " File GAME.EXE > UNWANTED FILE ON THIS BOARD ";
    ASSERT_TRUE(wait_for_remote(run, notice)) << printable(remote_bytes(run));
    // The clock starts when the test sees the notice, slightly after the door sent it. The lower
    // bound is therefore 14.5 s and not 15 s, and the upper one leaves 4 s for a slow machine.
    const auto noticed = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_exit(run, 40s), 0) << printable(local_bytes(run));
    const auto taken = std::chrono::steady_clock::now() - noticed;
    // The refusal's 10 s, then the closing 5 s; the door polls nothing in between.
    EXPECT_GE(taken, 14500ms);
    EXPECT_LT(taken, 19s);
    EXPECT_FALSE(fs::exists(up / "GAME.EXE"));
}

// The watermark a minute before midnight on New Year's Eve: the uploads of New Year's Day are
// checked whatever their time, also those before 23:59, and the watermark moves to this run.
TEST_P(LogAcrossTheYearsEnd, ChecksTheNextDaysUploadsAndMovesTheWatermarkToThisRun) {
    TempDir board;
    BoardFiles files = typical_board();
    files.config.log_style = GetParam().log_style;
    write_board(board.path, files);
    const fs::path up = board / "drive_c" / "UP";
    fs::create_directories(up);
    write_bytes(board / "FILES.RA", files_ra({{"C:\\UP", "", 10}}));
    std::string listed;
    // Against the watermark of 23:59:00, BEFORE is one second too early. MIDNIGHT and MORNING have
    // an earlier time of day but a later date, so comparing times alone would drop them; EVENING
    // is later by both.
    for (const char* name : {"BEFORE.TXT", "MIDNIGHT.TXT", "MORNING.TXT", "EVENING.TXT"}) {
        write_text(up / name, std::string("the upload ") + name);
        listed += std::string(name) + "  a description that is long enough\r\n";
    }
    write_text(up / "files.bbs", listed);
    write_text(board / "drive_c" / "RA" / "RA.LOG", GetParam().log);
    write_text(board / "RA-UDUP.DAT", std::string_view("Thu Dec 31 23:59:00 2026\r\n\0", 27));

    // The door stamps the watermark from the real clock, whatever year the log is in, so the run
    // is bracketed by two readings.
    const std::time_t started = std::time(nullptr);
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}});
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));
    const std::time_t ended = std::time(nullptr);

    // The expected date is the day of the old watermark, even for uploads that the log puts on 1
    // January.
    const std::string dated = "John Caller                          Thu Dec 31 2026\r\n";
    EXPECT_EQ(slurp(board / "newupl.log"),
              "MIDNIGHT.TXT \t " + dated + "MORNING.TXT \t " + dated + "EVENING.TXT \t " + dated);
    const std::string watermark = slurp(board / "RA-UDUP.DAT");
    bool of_this_run = false;
    // The watermark counts whole seconds, so each second of the run is tried: a run from second 10
    // to second 12 allows three texts.
    for (std::time_t moment = started; moment <= ended; ++moment)
        of_this_run |= watermark == watermark_of(moment);
    EXPECT_TRUE(of_this_run) << printable(watermark);
}

// Both logs report the same four uploads at the same times, so one set of expectations serves
// them. The first style gives day and month on each line but no year, so the turn from December to
// January must be worked out; the second gives only times, dated by the heading line above them.
INSTANTIATE_TEST_SUITE_P(
    UploadJob, LogAcrossTheYearsEnd,
    ::testing::Values(YearsEnd{"TheOtherStyle", 0,
                               "> 31 Dec 23:58:59 Upload [Z] C:\\UP\\BEFORE.TXT\r\n"
                               ">  1 Jan 00:00:30 Upload [Z] C:\\UP\\MIDNIGHT.TXT\r\n"
                               ">  1 Jan 09:15:00 Upload [Z] C:\\UP\\MORNING.TXT\r\n"
                               ">  1 Jan 23:59:30 Upload [Z] C:\\UP\\EVENING.TXT\r\n"},
                      YearsEnd{"TheDashedStyle", 1,
                               "----------  Thu 31 Dec 26 RemoteAccess\r\n"
                               "> 23:58:59 Upload [Z] C:\\UP\\BEFORE.TXT\r\n"
                               "----------  Fri  1 Jan 27 RemoteAccess\r\n"
                               "> 00:00:30 Upload [Z] C:\\UP\\MIDNIGHT.TXT\r\n"
                               "> 09:15:00 Upload [Z] C:\\UP\\MORNING.TXT\r\n"
                               "> 23:59:30 Upload [Z] C:\\UP\\EVENING.TXT\r\n"}),
    [](const ::testing::TestParamInfo<YearsEnd>& each) { return each.param.name; });

}  // namespace
