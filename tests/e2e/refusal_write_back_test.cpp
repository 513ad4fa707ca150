// Each refusal's correction of the caller's counters goes back to the BBS as soon as it is made:
// a door killed outright (SIGKILL) right after a refusal, while it checks the next upload,
// leaves the correction in the caller's record (EXITINFO.BBS during a call, the last caller's
// record of USERS.BBS after it); and a RA-UDUP.DAT that cannot be written verifies nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/path_for.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view old_watermark{"Sat Dec 19 05:45:00 2026\r\n\0", 27};
constexpr std::size_t bad_bytes = 3000;           // counts 2 Kb
constexpr std::size_t record_uploads_at = 136;    // in the caller's record: files uploaded,
constexpr std::size_t record_upload_kb_at = 140;  // Kb uploaded,
constexpr std::size_t record_today_kb_at = 144;   // Kb downloaded today

// Where a job finds the caller's record and what it is started with.
struct Job {
    std::string name;
    std::vector<std::string> args;
    bool after_call = false;  // the record is John Caller's of USERS.BBS, else EXITINFO.BBS's
};

void PrintTo(const Job& job, std::ostream* out) {
    *out << job.name;
}

const Job during_the_call{"DuringTheCall", {"U"}, false};
const Job after_the_call{"AfterTheCall", {"A"}, true};

// The typical board with John Caller as the last caller too, an uploads area C:\UP and the
// system log's uploads after the watermark: BAD.EXE, of an unwanted kind, then those given.
struct UploadBoard {
    fs::path dir;
    fs::path up = dir / "drive_c" / "UP";

    explicit UploadBoard(fs::path at, const std::vector<std::string>& more_uploads = {})
        : dir(std::move(at)) {
        BoardFiles files = typical_board();
        files.config.sysop_name = "The Sysop";
        write_board(dir, files);
        write_bytes(dir / "LASTCALL.BBS", lastcall_bbs({{"John Caller", 2400}}));
        write_bytes(dir / "FILES.RA", files_ra({{"C:\\UP", "", 10}}));
        fs::create_directories(up);
        std::string list = "BAD.EXE  a program of a kind the board does not take\r\n";
        std::string log = "> 19 Dec 06:00:00 Upload [Z] C:\\UP\\BAD.EXE\r\n";
        write_text(up / "BAD.EXE", std::string(bad_bytes, 'b'));
        for (const std::string& name : more_uploads) {
            write_text(up / name, std::string(bad_bytes, 'z'));
            list += name + "  an archive with a description long enough to pass\r\n";
            log += "> 19 Dec 06:00:01 Upload [Z] C:\\UP\\" + name + "\r\n";
        }
        write_text(up / "files.bbs", list);
        write_text(dir / "UNWANTED.FIL", ".EXE\r\n");
        write_text(dir / "drive_c" / "RA" / "RA.LOG", log);
        write_text(dir / "RA-UDUP.DAT", old_watermark);
    }

    fs::path record_file(const Job& job) const {
        return job.after_call ? users_bbs_path(dir) : dir / "EXITINFO.BBS";
    }
    // John Caller is the second record of USERS.BBS, and EXITINFO.BBS's record lies at 241.
    std::size_t record_at(const Job& job) const { return job.after_call ? 158 : 241; }
};

class KilledAfterARefusal : public ::testing::TestWithParam<Job> {};

// BAD.EXE is refused; the archiver that then tests HANG.ZIP says it has started and holds the
// door until the door is gone. The door is killed there: BAD.EXE is gone from the board, and
// its one file and 2 Kb have come off the caller's record, 2 Kb onto the day's downloads.
TEST_P(KilledAfterARefusal, KeepsTheRefusalsCorrectionInTheCallersRecord) {
    const Job& job = GetParam();
    TempDir where;
    UploadBoard board(where.path, {"HANG.ZIP"});
    const fs::path started = where / "archiver-started";
    const fs::path archivers = where / "archivers";
    fs::create_directories(archivers);
    write_text(archivers / "pkunzip", "#!/bin/sh\ntouch '" + started.string() +
                                          "'\nwhile kill -0 $PPID 2>/dev/null; do sleep 0.05; "
                                          "done\nexit 1\n");
    fs::permissions(archivers / "pkunzip", fs::perms::owner_all);
    PathFor path(archivers);
    const Bytes before = read_file(board.record_file(job));

    DoorRun run;
    start_door(run, {.board = board.dir, .args = job.args});
    for (int i = 0; i < 1000 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(started)) << printable(local_bytes(run));
    ASSERT_EQ(kill(run.pid, SIGKILL), 0);
    ASSERT_EQ(wait_exit(run), 128 + SIGKILL);

    EXPECT_FALSE(fs::exists(board.up / "BAD.EXE"));
    EXPECT_TRUE(fs::exists(board.up / "HANG.ZIP"));
    const Bytes after = read_file(board.record_file(job));
    ASSERT_EQ(after.size(), before.size());
    const std::size_t at = board.record_at(job);
    EXPECT_EQ(word_at(after, at + record_uploads_at), 5) << "files uploaded, 6 before";
    EXPECT_EQ(word_at(after, at + record_upload_kb_at), 898) << "Kb uploaded, 900 before";
    EXPECT_EQ(word_at(after, at + record_today_kb_at), 122) << "Kb downloaded today, 120 before";
    std::size_t others_changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool corrected = i >= at + record_uploads_at && i < at + record_today_kb_at + 2;
        if (!corrected && after[i] != before[i]) ++others_changed;
    }
    EXPECT_EQ(others_changed, 0u) << "bytes outside the corrected counters";
}

INSTANTIATE_TEST_SUITE_P(UploadCheck, KilledAfterARefusal,
                         ::testing::Values(during_the_call, after_the_call),
                         [](const ::testing::TestParamInfo<Job>& each) { return each.param.name; });

// What stands in the place of RA-UDUP.DAT, or about it, so that it cannot be written.
enum class Unwritable { directory, read_only, full_disk };

struct UnwritableCase {
    std::string name;
    Job job;
    Unwritable how;
};

void PrintTo(const UnwritableCase& tested, std::ostream* out) {
    *out << tested.name;
}

class UnwritableWatermark : public ::testing::TestWithParam<UnwritableCase> {};

// A watermark that cannot be moved would have the next run charge the same uploads again: the
// door verifies nothing, says so on the local screen only and ends as without its system log,
// with every upload, list, log and counter as it was.
TEST_P(UnwritableWatermark, VerifiesNothingAndSaysSoLocally) {
    const UnwritableCase& tested = GetParam();
    SmallDisk disk(256 * 1024);
    TempDir plain;
    if (tested.how == Unwritable::full_disk) SKIP_UNLESS_MOUNTED(disk);
    const fs::path dir = tested.how == Unwritable::full_disk ? disk.path() : plain.path;
    UploadBoard board(dir);
    const fs::path watermark = dir / "RA-UDUP.DAT";
    switch (tested.how) {
        case Unwritable::directory:
            fs::remove(watermark);
            fs::create_directory(watermark);
            break;
        case Unwritable::read_only:
            fs::permissions(watermark,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case Unwritable::full_disk:
            disk.fill();
            ASSERT_EQ(disk.bytes_free(), 0u);
            break;
    }
    const auto before = tree_snapshot(dir);

    DoorRun run;
    start_door(
        run,
        {.board = dir, .args = tested.job.args, .line = CallerLine::pty, .console_onlcr = false});
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));

    const std::string local = local_bytes(run);
    const std::string message = "\nUnable to write RA-UDUP.DAT: no upload is verified\n\n";
    EXPECT_TRUE(local.ends_with(message + std::string(console_end_bytes))) << printable(local);
    EXPECT_EQ(remote_bytes(run).find("RA-UDUP.DAT"), std::string::npos);
    EXPECT_EQ(local.find(" FILEWARDEN vers. 3.0F - "), std::string::npos) << "the exit path ran";
    EXPECT_EQ(local.find(">  BAD.EXE"), std::string::npos) << "an upload was shown";
    // Every file as it was; of new files only an empty newupl.log, opened before the watermark.
    auto after = tree_snapshot(dir);
    for (const auto& [place, bytes] : before) {
        ASSERT_TRUE(after.contains(place)) << place;
        EXPECT_EQ(after[place], bytes) << place;
    }
    for (const auto& [place, bytes] : after) {
        if (before.contains(place)) continue;
        EXPECT_EQ(place, "newupl.log");
        EXPECT_TRUE(bytes.empty()) << place;
    }
    EXPECT_EQ(tested.how == Unwritable::directory, fs::is_directory(watermark));
}

INSTANTIATE_TEST_SUITE_P(
    UploadCheck, UnwritableWatermark,
    ::testing::Values(
        UnwritableCase{"ADirectoryDuringTheCall", during_the_call, Unwritable::directory},
        UnwritableCase{"ReadOnlyDuringTheCall", during_the_call, Unwritable::read_only},
        UnwritableCase{"FullDiskDuringTheCall", during_the_call, Unwritable::full_disk},
        UnwritableCase{"ADirectoryAfterTheCall", after_the_call, Unwritable::directory},
        UnwritableCase{"ReadOnlyAfterTheCall", after_the_call, Unwritable::read_only},
        UnwritableCase{"FullDiskAfterTheCall", after_the_call, Unwritable::full_disk}),
    [](const ::testing::TestParamInfo<UnwritableCase>& each) { return each.param.name; });

}  // namespace
