// The copies of a file request as the exit path makes them: into a full download directory,
// over a link, after a copy that was killed, and on a fresh sample board; what the operator's
// screen shows of them, and the transfer flag that only a copy made raises.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/request_board.h"
#include "tests/support/screen.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The batch switch names flag A1, the single-file switch flag B2.
const std::vector<std::string> request_switches = {"DC:\\DL", "FA1", "XB2", "T30", "B2400"};

// A batch request of the line by a caller on a pseudo-terminal, run to its end.
void run_batch_request(DoorRun& run, const fs::path& board, std::string_view line,
                       std::vector<std::string> args = request_switches) {
    start_door(run, {.board = board, .args = std::move(args), .line = CallerLine::pty});
    type_request(run, "2", line);
    ASSERT_EQ(wait_exit(run, 30s), 0);
}

// What the operator's screen showed just before the exit path cleared it.
Screen local_screen_before_exit(DoorRun& run) {
    return render_screen(before_last(local_bytes(run), exit_clear_bytes), ScreenBytes::cp437);
}

struct FullDiskCase {
    std::string name;
    std::string line;
    std::vector<std::string> on_disk;  // the download directory afterwards
    std::uint8_t flag_set_a;           // batch flag A1: raised only when a copy was made
};

void PrintTo(const FullDiskCase& tested, std::ostream* out) {
    *out << tested.name;
}

class FullDownloadDirectory : public ::testing::TestWithParam<FullDiskCase> {};

// A copy that does not fit leaves the file the last caller got there as it was, and leaves no
// part of itself; the BBS is told to send only when a copy was made.
TEST_P(FullDownloadDirectory, KeepsTheOldFileWholeAndRaisesTheFlagOnlyForACopyMade) {
    const FullDiskCase& c = GetParam();
    SmallDisk disk(64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = {0x01, 0x02, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"BIG.ZIP", 128 * 1024}, {"SMALL.ZIP", 100}}}}, false);
    fs::create_directory_symlink(disk.path(), download_path(board.path));
    write_file(disk / "BIG.ZIP", "the last caller's BIG.ZIP");
    // Room for a small file and no more.
    write_file(disk / "ROOM", std::string(8 * 1024, 'r'));
    disk.fill();
    fs::remove(disk / "ROOM");
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    ASSERT_NO_FATAL_FAILURE(run_batch_request(run, board.path, c.line));

    EXPECT_EQ(read_text(disk / "BIG.ZIP"), "the last caller's BIG.ZIP");
    EXPECT_EQ(names_in(disk.path()), c.on_disk);
    Screen screen = local_screen_before_exit(run);
    EXPECT_EQ(row_text(screen, 1), "copy C:\\FILES\\A0\\BIG.ZIP C:\\DL") << screen_dump(screen);
    EXPECT_EQ(row_text(screen, 2), "Cannot copy C:\\FILES\\A0\\BIG.ZIP to C:\\DL");
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"),
                        {{flag_set_a_at, c.flag_set_a}, {flag_set_b_at, 0x00}});
}

INSTANTIATE_TEST_SUITE_P(
    FileRequest, FullDownloadDirectory,
    ::testing::Values(FullDiskCase{"NoCopyMade", "BIG.ZIP\r", {"BIG.ZIP", "FILLER"}, 0x00},
                      FullDiskCase{"OneOfTwoCopiesMade",
                                   "BIG.ZIP SMALL.ZIP\r",
                                   {"BIG.ZIP", "FILLER", "SMALL.ZIP"},
                                   0x01}),
    [](const ::testing::TestParamInfo<FullDiskCase>& each) { return each.param.name; });

// A link in the download directory under the file's name is replaced by the copy: the file it
// points to, outside the board, is never written through it.
TEST(FileRequest, TheCopyReplacesALinkInItsPlaceAndLeavesTheFileItPointsTo) {
    TempDir board;
    TempDir outside;
    write_file(outside / "passwd", "the system's own file");
    write_board(board.path, request_board(1000, 0, 0));
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 300}}}});
    fs::create_symlink(outside / "passwd", download_path(board.path) / "ONE.ZIP");
    DoorRun run;
    ASSERT_NO_FATAL_FAILURE(run_batch_request(run, board.path, "ONE.ZIP\r"));

    EXPECT_EQ(read_text(outside / "passwd"), "the system's own file");
    fs::path copy = download_path(board.path) / "ONE.ZIP";
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(read_text(copy), file_contents("A0", "ONE.ZIP", 300));
}

// A door killed during its copies leaves a work file beside the target; the next copy into the
// download directory takes it away.
TEST(FileRequest, TheNextCopyRemovesTheWorkFileOfAKilledCopy) {
    TempDir board;
    write_board(board.path, request_board(1000, 0, 0));
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 300}}}});
    write_file(download_path(board.path) / ".copy-Kx81Qz", "half a copy of a call before");
    DoorRun run;
    ASSERT_NO_FATAL_FAILURE(run_batch_request(run, board.path, "ONE.ZIP\r"));

    EXPECT_EQ(names_in(download_path(board.path)), (std::vector<std::string>{"ONE.ZIP"}));
}

// The operator sees the batch run as DOS showed it: each command, then what came of it.
TEST(FileRequest, TheLocalScreenShowsEachCopyAndHowItWent) {
    TempDir board;
    write_board(board.path, request_board(1000, 0, 0));
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 300}, {"TWO.ZIP", 300}}}});
    // A directory of the file's name takes no copy.
    fs::create_directory(download_path(board.path) / "TWO.ZIP");
    DoorRun run;
    ASSERT_NO_FATAL_FAILURE(run_batch_request(run, board.path, "ONE.ZIP TWO.ZIP\r"));

    Screen screen = local_screen_before_exit(run);
    EXPECT_EQ(row_text(screen, 1), "copy C:\\FILES\\A0\\ONE.ZIP C:\\DL") << screen_dump(screen);
    EXPECT_EQ(row_text(screen, 2), copied_line);
    EXPECT_EQ(row_text(screen, 3), "copy C:\\FILES\\A0\\TWO.ZIP C:\\DL");
    EXPECT_EQ(row_text(screen, 4), "Cannot copy C:\\FILES\\A0\\TWO.ZIP to C:\\DL");
    EXPECT_EQ(row_text(screen, 5), "");
    EXPECT_EQ(remote_bytes(run).find("file(s) copied"), std::string::npos)
        << "the batch is the operator's alone";
}

// On a fresh sample board, the request the README describes copies every file it takes into
// the board's C:\DOWNLOAD.
TEST(FileRequest, ARequestOnAFreshSampleBoardCopiesEveryFileIntoItsDownloadDirectory) {
    TempDir board;
    ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
    DoorRun run;
    ASSERT_NO_FATAL_FAILURE(run_batch_request(run, board.path, "TETRIS.ZIP LIST90.ZIP FOSSIL.DOC\r",
                                              {"DC:\\DOWNLOAD", "FA1", "XA2", "T30", "B2400"}));

    fs::path download = board / "drive_c" / "DOWNLOAD";
    ASSERT_TRUE(fs::is_directory(download));
    EXPECT_EQ(names_in(download),
              (std::vector<std::string>{"FOSSIL.DOC", "LIST90.ZIP", "TETRIS.ZIP"}));
    fs::path areas = board / "drive_c" / "FILES";
    EXPECT_EQ(read_file(download / "TETRIS.ZIP"), read_file(areas / "GAMES" / "TETRIS.ZIP"));
    EXPECT_EQ(read_file(download / "LIST90.ZIP"), read_file(areas / "UTILS" / "LIST90.ZIP"));
    EXPECT_EQ(read_file(download / "FOSSIL.DOC"), read_file(areas / "TEXTS" / "FOSSIL.DOC"));
}

}  // namespace
