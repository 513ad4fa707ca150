// Refused uploads taken off the board by the real door: the upload's area found whatever its
// level, only the upload's own lines and its own file touched, and the caller's counters in
// EXITINFO.BBS corrected only when the file has left the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/path_for.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undeletable.h"
#include "tools/board_writer.h"
#include "tools/sample_archives.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view old_watermark{"Sat Dec 19 05:45:00 2026\r\n\0", 27};
constexpr std::size_t security_at = 373;  // EXITINFO.BBS words the exit path writes back
constexpr std::size_t uploads_at = 377;
constexpr std::size_t upload_kb_at = 381;
constexpr std::size_t today_kb_at = 385;
constexpr std::size_t minutes_used_at = 387;

// The typical board's caller, John Caller of level 50, with 6 files and 900 Kb uploaded and
// 120 Kb downloaded today; the areas, the uploads and the system log that reports them are the
// test's own. UNWANTED.FIL refuses every .EXE.
struct RefusalBoard {
    TempDir board;
    fs::path drive = board / "drive_c";
    std::vector<std::string> uploads;  // DOS paths, in the order of the log

    RefusalBoard() {
        write_board(board.path, typical_board());
        write_text(board / "UNWANTED.FIL", ".EXE\r\n");
        write_text(board / "RA-UDUP.DAT", old_watermark);
    }

    fs::path on_drive(const std::string& relative) { return drive / relative; }

    void areas(const std::vector<FileAreaFields>& records) {
        write_bytes(board / "FILES.RA", files_ra(records));
    }

    // A file under drive C: with these bytes, its folders made.
    void put(const std::string& relative, std::string_view bytes) {
        fs::create_directories(on_drive(relative).parent_path());
        write_text(on_drive(relative), bytes);
    }
    void put(const std::string& relative, const BoardBytes& bytes) {
        fs::create_directories(on_drive(relative).parent_path());
        write_bytes(on_drive(relative), bytes);
    }

    // The system log that reports the uploads after the watermark.
    void write_log() {
        std::string log = "> 19 Dec 05:50:00 John Caller logged on at 2400 bps\r\n";
        for (const std::string& path : uploads)
            log += "> 19 Dec 06:00:00 Upload [Z] " + path + "\r\n";
        write_text(drive / "RA" / "RA.LOG", log);
    }

    // Runs the upload check over the log of the uploads; the door's exit code.
    int run(DoorRun& door) {
        write_log();
        start_door(door, {.board = board.path, .args = {"U"}});
        return wait_exit(door).value_or(-1);
    }

    Bytes exitinfo() { return read_file(board / "EXITINFO.BBS"); }
};

// The caller's counters as EXITINFO.BBS holds them after the call.
void expect_counters(const Bytes& exitinfo, int uploads, int upload_kb, int today_kb) {
    EXPECT_EQ(word_at(exitinfo, uploads_at), uploads) << "files uploaded";
    EXPECT_EQ(word_at(exitinfo, upload_kb_at), upload_kb) << "Kb uploaded";
    EXPECT_EQ(word_at(exitinfo, today_kb_at), today_kb) << "Kb downloaded today";
}

// The uploads area lies above every caller's level, so that nobody downloads an unchecked file:
// the refused upload still leaves the list its area names and the disk, by a path through ".."
// too. An upload in no area at all is left on disk, and the caller loses its credit for both.
TEST(UploadRefusals, AnUploadsAreaAboveTheCallersLevelLosesTheFileAndItsLine) {
    RefusalBoard board;
    board.areas({{"C:\\GAMES", "", 10}, {"c:\\up", "C:\\LISTS", 100}});
    board.put("UP/GAME.EXE", std::string(3000, 'g'));         // 2 Kb
    board.put("ELSEWHERE/JUNK.EXE", std::string(5000, 'j'));  // 4 Kb
    board.put("LISTS/files.bbs",
              "GAME.EXE  A game of a kind the board does not take\r\nKEEP.ZIP  Stays listed\r\n");
    board.put("ELSEWHERE/files.bbs", "JUNK.EXE  Lies where no area is\r\n");
    board.uploads = {"C:\\UP\\..\\UP\\GAME.EXE", "C:\\ELSEWHERE\\JUNK.EXE"};

    DoorRun run;
    ASSERT_EQ(board.run(run), 0) << printable(local_bytes(run));
    const std::string local = local_bytes(run);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);

    EXPECT_FALSE(fs::exists(board.on_drive("UP/GAME.EXE")));
    EXPECT_EQ(read_text(board.on_drive("LISTS/files.bbs")), "KEEP.ZIP  Stays listed\r\n");
    EXPECT_TRUE(fs::exists(board.on_drive("ELSEWHERE/JUNK.EXE")));
    EXPECT_EQ(read_text(board.on_drive("ELSEWHERE/files.bbs")),
              "JUNK.EXE  Lies where no area is\r\n");
    EXPECT_NE(local.find("C:\\ELSEWHERE\\JUNK.EXE lies in no file area: left on disk"),
              std::string::npos)
        << printable(local);
    EXPECT_EQ(read_text(board.board / "radupli.log"),
              "GAME.EXE\tJohn Caller                          refused Sat Dec 19 2026\r\n"
              "JUNK.EXE\tJohn Caller                          refused Sat Dec 19 2026\r\n");
    expect_counters(board.exitinfo(), 4, 894, 126);
}

// F3 leaves the caller at level 0 while the check goes on: the refused upload still leaves its
// area's list and the disk, while the duplicate search, which only looks where the caller may
// reach, finds TETRIS.ZIP in the games no longer.
TEST(UploadRefusals, AfterF3TheRefusedUploadStillLeavesItsAreaOfLevelTen) {
    RefusalBoard board;
    board.areas({{"C:\\UP", "", 10}, {"C:\\GAMES", "", 10}});
    board.put("GAMES/TETRIS.ZIP", std::string(2000, 't'));
    board.put("GAMES/files.bbs", "TETRIS.ZIP  The game of falling blocks\r\n");
    board.put("UP/SLOW.ZIP", std::string(1500, 's'));
    board.put("UP/BAD.EXE", std::string(3000, 'b'));  // 2 Kb
    board.put("UP/TETRIS.TXT", std::string(500, 'r'));
    const std::string tetris_line = "TETRIS.TXT  How to play the game of falling blocks\r\n";
    board.put("UP/files.bbs",
              "SLOW.ZIP  An archive that takes its time to test\r\n"
              "BAD.EXE   A program of a kind the board does not take\r\n" +
                  tetris_line);
    board.uploads = {"C:\\UP\\SLOW.ZIP", "C:\\UP\\BAD.EXE", "C:\\UP\\TETRIS.TXT"};

    // The archiver of SLOW.ZIP says it has started and passes the archive once told to.
    const fs::path started = board.board / "archiver-started";
    const fs::path go = board.board / "archiver-go";
    const fs::path archivers = board.board / "archivers";
    fs::create_directories(archivers);
    write_text(archivers / "pkunzip", "#!/bin/sh\ntouch '" + started.string() +
                                          "'\nfor i in $(seq 200); do [ -e '" + go.string() +
                                          "' ] && exit 0; sleep 0.1; done\nexit 0\n");
    fs::permissions(archivers / "pkunzip", fs::perms::owner_all);
    PathFor path(archivers);

    board.write_log();
    DoorRun run;
    start_door(run, {.board = board.board.path, .args = {"U"}});
    for (int i = 0; i < 1000 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(started)) << printable(local_bytes(run));
    send_local(run, "\x1bOR");  // read before the next upload, once the archiver is done
    write_text(go, "");
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));

    EXPECT_FALSE(fs::exists(board.on_drive("UP/BAD.EXE")));
    EXPECT_EQ(read_text(board.on_drive("UP/files.bbs")),
              "SLOW.ZIP  An archive that takes its time to test\r\n" + tetris_line);
    EXPECT_EQ(read_text(board.board / "radupli.log"),
              "BAD.EXE\tJohn Caller                          refused Sat Dec 19 2026\r\n");
    EXPECT_EQ(read_text(board.board / "newupl.log"),
              "SLOW.ZIP \t John Caller                          Sat Dec 19 2026\r\n"
              "TETRIS.TXT \t John Caller                          Sat Dec 19 2026\r\n");
    const Bytes exitinfo = board.exitinfo();
    EXPECT_EQ(word_at(exitinfo, security_at), 0) << "security after F3";
    EXPECT_EQ(word_at(exitinfo, minutes_used_at), 1000) << "minutes used after F3";
    expect_counters(exitinfo, 5, 898, 122);
}

// A name with an extension that a longer name begins with: refusing OLDGAME.Z takes its own
// line and file, and OLDGAME.ZIP stays listed.
TEST(UploadRefusals, RefusingOldgameZLeavesOldgameZipListed) {
    RefusalBoard board;
    board.areas({{"C:\\UP", "", 10}});
    const std::string zip_line = "OLDGAME.ZIP   An older game from last week, still a good one\r\n";
    board.put("UP/OLDGAME.ZIP", std::string(4000, 'o'));
    board.put("UP/OLDGAME.Z", std::string(1200, 'z'));
    board.put("UP/files.bbs", zip_line + "OLDGAME.Z  Nice\r\n");
    board.uploads = {"C:\\UP\\OLDGAME.Z"};

    DoorRun run;
    ASSERT_EQ(board.run(run), 0) << printable(local_bytes(run));
    EXPECT_EQ(read_text(board.board / "radupli.log"),
              "OLDGAME.Z\tJohn Caller                          descrip Sat Dec 19 2026\r\n");
    EXPECT_EQ(read_text(board.on_drive("UP/files.bbs")), zip_line);
    EXPECT_FALSE(fs::exists(board.on_drive("UP/OLDGAME.Z")));
    EXPECT_EQ(read_text(board.on_drive("UP/OLDGAME.ZIP")), std::string(4000, 'o'));
    expect_counters(board.exitinfo(), 5, 899, 121);
}

// foo.ZIP beside FOO.ZIP, which DOS could not hold together: the one the log names is the one
// tested (it is damaged, its twin is sound), charged, unlisted and deleted; its twin keeps its
// bytes and its line.
TEST(UploadRefusals, OfCaseTwinsTheOneTheLogNamesIsTestedChargedUnlistedAndDeleted) {
    PathFor wrappers(archiver_wrappers());
    RefusalBoard board;
    board.areas({{"C:\\UP", "", 10}});
    const BoardBytes sound = stored_zip("BIG.TXT", std::string(62 * 1024, 'b'));
    const BoardBytes broken = damaged(stored_zip("SMALL.TXT", std::string(5 * 1024, 's')), 200);
    board.put("UP/FOO.ZIP", sound);
    board.put("UP/foo.ZIP", broken);
    const std::string twin_line = "FOO.ZIP  The sound twin, sixty-two Kb of text\r\n";
    board.put("UP/files.bbs", twin_line + "foo.ZIP  The damaged twin of five Kb\r\n");
    board.uploads = {"C:\\UP\\foo.ZIP"};
    const int charged = static_cast<int>(broken.size() / 1024);
    ASSERT_NE(charged, static_cast<int>(sound.size() / 1024));

    DoorRun run;
    ASSERT_EQ(board.run(run), 0) << printable(local_bytes(run));
    EXPECT_EQ(read_text(board.board / "radupli.log"),
              "foo.ZIP\tJohn Caller                          bad CRC Sat Dec 19 2026\r\n");
    EXPECT_EQ(read_text(board.on_drive("UP/files.bbs")), twin_line);
    EXPECT_FALSE(fs::exists(board.on_drive("UP/foo.ZIP")));
    EXPECT_EQ(read_file(board.on_drive("UP/FOO.ZIP")), sound);
    expect_counters(board.exitinfo(), 5, 900 - charged, 120 + charged);
}

// How a refusal is kept from taking the file off the board.
enum class Obstacle { list_not_rewritable, file_not_deletable };

void PrintTo(Obstacle obstacle, std::ostream* out) {
    *out << (obstacle == Obstacle::list_not_rewritable ? "ListNotRewritable" : "FileNotDeletable");
}

class RefusalKept : public ::testing::TestWithParam<Obstacle> {};

// The list cannot be rewritten (its work name is taken by a folder), or the file cannot be
// deleted: the upload keeps its line and its file, the caller keeps the credit, the refusal is
// logged and the operator is told.
TEST_P(RefusalKept, KeepsTheUploadsLineFileAndCounters) {
    RefusalBoard board;
    board.areas({{"C:\\UP", "C:\\LISTS", 10}});
    const std::string list =
        "GAME.EXE  A game of a kind the board does not take\r\nKEEP.ZIP  Stays listed\r\n";
    board.put("UP/GAME.EXE", std::string(3000, 'g'));
    board.put("LISTS/files.bbs", list);
    board.uploads = {"C:\\UP\\GAME.EXE"};
    std::optional<Undeletable> undeletable;
    std::string problem;
    if (GetParam() == Obstacle::list_not_rewritable) {
        fs::create_directories(board.on_drive("LISTS/files.bKK"));
        problem = "Unable to rewrite C:\\LISTS\\files.bbs";
    } else {
        undeletable.emplace(board.on_drive("UP/GAME.EXE"));
        SKIP_UNLESS_UNDELETABLE(*undeletable);
        problem = "Unable to delete C:\\UP\\GAME.EXE";
    }

    DoorRun run;
    ASSERT_EQ(board.run(run), 0) << printable(local_bytes(run));
    undeletable.reset();
    const std::string local = local_bytes(run);
    EXPECT_NE(local.find(problem + ": the list stays as it was, GAME.EXE stays and still counts"),
              std::string::npos)
        << printable(local);
    EXPECT_EQ(read_text(board.on_drive("LISTS/files.bbs")), list);
    EXPECT_TRUE(fs::is_regular_file(board.on_drive("UP/GAME.EXE")));
    EXPECT_EQ(read_text(board.board / "radupli.log"),
              "GAME.EXE\tJohn Caller                          refused Sat Dec 19 2026\r\n");
    if (GetParam() == Obstacle::file_not_deletable) {
        EXPECT_FALSE(fs::exists(board.on_drive("LISTS/files.bKK"))) << "the new list given up";
    }
    expect_counters(board.exitinfo(), 6, 900, 120);
}

INSTANTIATE_TEST_SUITE_P(UploadRefusals, RefusalKept,
                         ::testing::Values(Obstacle::list_not_rewritable,
                                           Obstacle::file_not_deletable),
                         [](const ::testing::TestParamInfo<Obstacle>& each) {
                             return each.param == Obstacle::list_not_rewritable
                                        ? "ListNotRewritable"
                                        : "FileNotDeletable";
                         });

}  // namespace
