// An archiver that never ends never holds the door: a termination signal stops it and ends the
// scan with the upload in hand left as it was, and one that runs past its time is stopped and
// fails the test. Either way its whole process group is stopped, a child that ignores SIGTERM
// too.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/path_for.h"
#include "tests/support/stuck_program.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view upload_list =
    "FOO.ZIP   an archive that the archiver never finishes testing\r\n"
    "NEW.TXT   a text file, which no archiver tests, described at length\r\n";

// The typical board with two uploads in C:\UP, the archive FOO.ZIP first, then NEW.TXT.
fs::path write_upload_board(const fs::path& board) {
    return write_uploads_board(
        board, {{"FOO.ZIP", std::string(3000, 'z'),
                 "FOO.ZIP   an archive that the archiver never finishes testing\r\n"},
                {"NEW.TXT", std::string(2000, 't'),
                 "NEW.TXT   a text file, which no archiver tests, described at length\r\n"}});
}

// The archiver got SIGTERM, and it and its child, which ignores SIGTERM, are gone.
void expect_group_stopped(const StuckProgram& archiver) {
    EXPECT_TRUE(archiver.signals_noted().starts_with("TERM\n")) << archiver.signals_noted();
    std::vector<pid_t> processes = archiver.processes();
    ASSERT_EQ(processes.size(), 2u) << "the archiver never started its child";
    EXPECT_TRUE(process_ended(processes[0])) << "the archiver runs on";
    EXPECT_TRUE(process_ended(processes[1])) << "the archiver's child runs on";
}

}  // namespace

// The stuck pkunzip first in the door's PATH, and the board with its two uploads.
class StuckArchiver : public ::testing::Test {
   protected:
    TempDir bin;
    StuckProgram archiver{bin.path, "pkunzip"};
    PathFor path{bin.path};
    TempDir board;
    const fs::path up = write_upload_board(board.path);
};

TEST_F(StuckArchiver, ATerminationSignalStopsItAndEndsTheScanLeavingTheUploadInHandAsItWas) {
    const Bytes exitinfo_before = read_file(board / "EXITINFO.BBS");

    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}});
    ASSERT_TRUE(wait_for_local(run, "pkunzip is testing ./C:/UP/FOO.ZIP"))
        << printable(local_bytes(run));
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    ASSERT_EQ(wait_exit(run, 30s), 0) << printable(local_bytes(run));

    const std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
    expect_group_stopped(archiver);
    // Neither accepted nor refused: on disk, in its list, in no log; the scan went no further.
    EXPECT_TRUE(fs::exists(up / "FOO.ZIP"));
    EXPECT_TRUE(fs::exists(up / "NEW.TXT"));
    EXPECT_EQ(read_text(up / "files.bbs"), upload_list);
    EXPECT_FALSE(fs::exists(up / "files.bAK"));
    EXPECT_EQ(read_text(board / "newupl.log"), "");
    EXPECT_FALSE(fs::exists(board / "radupli.log"));
    EXPECT_EQ(read_file(board / "EXITINFO.BBS"), exitinfo_before) << "the counters changed";
}

TEST_F(StuckArchiver, OneStillRunningAtItsTimeLimitIsStoppedAndFailsTheTest) {
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"U"}, .program = short_program_limit_program});
    ASSERT_EQ(wait_exit(run, 60s), 0) << printable(local_bytes(run));

    const std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
    EXPECT_NE(local.find("pkunzip is testing ./C:/UP/FOO.ZIP"), std::string::npos);
    expect_group_stopped(archiver);
    EXPECT_NE(local.find(" File FOO.ZIP > ARCHIVE CHECK FAILED !!!    "), std::string::npos);
    EXPECT_EQ(read_text(board / "radupli.log"),
              "FOO.ZIP\tJohn Caller                          bad CRC Sat Dec 19 2026\r\n");
    EXPECT_FALSE(fs::exists(up / "FOO.ZIP"));
    // The scan goes on with the next upload.
    EXPECT_EQ(read_text(board / "newupl.log"),
              "NEW.TXT \t John Caller                          Sat Dec 19 2026\r\n");
}
