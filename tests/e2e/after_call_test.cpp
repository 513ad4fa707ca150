// After-call mode (switch A): the last caller of LASTCALL.BBS, that caller's record in USERS.BBS,
// the uploads of the call checked, and the corrected counters written into the record; the
// operator's and local calls only move the watermark. The program ends its own way: no panel,
// no status lines, no pause, no closing line, and EXITINFO.BBS is not even looked at.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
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

namespace {

namespace fs = std::filesystem;

constexpr std::string_view old_watermark{"Sat Dec 19 05:45:00 2026\r\n\0", 27};
constexpr std::size_t written_from = 136;  // the five words written back: bytes 136 to 145
constexpr std::size_t written_to = 146;
constexpr std::size_t good_bytes = 700;  // counts 1 Kb
constexpr std::size_t bad_bytes = 3000;  // counts 2 Kb
constexpr const char* good_line = "> 19 Dec 05:47:30 Upload [Zmodem] C:\\FILES\\UPLOADS\\GOOD.TXT";
constexpr const char* bad_line = "> 19 Dec 05:49:02 Upload [Zmodem] C:\\FILES\\UPLOADS\\BAD.EXE";

// The caller whose uploads are checked, as the user file holds that caller.
UserFields uploader() {
    UserFields user = compared_user("John Smithers", 50, 40, 6, 900, 18, 2700, 12);
    user.today_kb = 120;
    user.minutes_used = 15;
    return user;
}

// A board after a call: the operator is John Smith; the system log reports, after the
// watermark, the uploads of the lines given; GOOD.TXT would pass every check, BAD.EXE is of an
// unwanted kind. No EXITINFO.BBS: after-call mode never reads it.
struct AfterCallBoard {
    TempDir board;
    BoardFiles files = typical_board();
    std::vector<LastCall> calls = {{"Jane Peer", 9600}, {"John Smithers", 2400}};
    std::vector<std::string> log = {good_line, bad_line};
    fs::path uploads = board / "drive_c" / "FILES" / "UPLOADS";

    AfterCallBoard() {
        files.config.sysop_name = "John Smith";
        files.config.log_path = "C:\\RA\\RA.LOG";
        files.caller.reset();
        files.users = std::vector<UserFields>{
            compared_user("Sysop", 100, 400, 60, 9000, 20, 3000, 300), uploader(),
            compared_user("Jane Peer", 50, 80, 12, 1800, 36, 5400, 24)};
    }

    // Writes every file of the board, the ones this test changed included.
    void write() {
        write_board(board.path, files);
        write_bytes(board / "LASTCALL.BBS", lastcall_bbs(calls));
        write_bytes(board / "FILES.RA", files_ra({{"C:\\FILES\\UPLOADS", "", 10}}));
        fs::create_directories(uploads);
        write_file(uploads / "GOOD.TXT", std::string(good_bytes, 'g'));
        write_file(uploads / "BAD.EXE", std::string(bad_bytes, 'b'));
        write_file(uploads / "files.bbs",
                   "GOOD.TXT    A text that passes every check of the board\r\n"
                   "BAD.EXE     A program of a kind the board does not take\r\n");
        write_file(board / "UNWANTED.FIL", ".EXE\r\n");
        std::string text = "> 19 Dec 05:40:12 Jane Peer logged on at 9600 bps\r\n";
        for (const std::string& line : log) text += line + "\r\n";
        write_file(board / "drive_c" / "RA" / "RA.LOG", text);
        write_file(board / "RA-UDUP.DAT", old_watermark);
    }

    // Runs the door with A and the other switches given; its exit code, the run kept for a look.
    int run_door(DoorRun& run, std::vector<std::string> args = {"A"},
                 CallerLine line = CallerLine::none) {
        start_door(
            run,
            {.board = board.path, .args = std::move(args), .line = line, .console_onlcr = false});
        return wait_exit(run).value_or(-1);
    }

    Bytes users() { return read_file(users_bbs_path(board.path)); }
    std::string watermark() { return read_text(board / "RA-UDUP.DAT"); }
};

// The screen of after-call mode ends without anything of the exit path or the panel.
void expect_own_end(DoorRun& run) {
    const std::string local = local_bytes(run);
    EXPECT_NE(local.find("VERIFICATION OF UPLOADS"), std::string::npos) << printable(local);
    EXPECT_EQ(local.find(" FILEWARDEN vers. 3.0F - "), std::string::npos) << "a closing line";
    EXPECT_EQ(local.find("[ F1 ] Back to BBS"), std::string::npos) << "status lines";
    EXPECT_EQ(local.find("YOUR STATISTICS"), std::string::npos) << "the statistics panel";
}

// The watermark moved to this run's start, and not one upload was checked.
void expect_only_the_watermark_moved(AfterCallBoard& board, const Bytes& users_before) {
    const std::string moved = board.watermark();
    EXPECT_NE(moved, old_watermark);
    EXPECT_EQ(moved.size(), old_watermark.size());
    EXPECT_TRUE(moved.ends_with(std::string_view("\r\n\0", 3))) << printable(moved);
    EXPECT_EQ(board.users(), users_before);
    EXPECT_FALSE(written_since_aged(users_bbs_path(board.board.path)));
    EXPECT_TRUE(fs::exists(board.uploads / "BAD.EXE")) << "an upload was checked";
    EXPECT_FALSE(fs::exists(board.board / "radupli.log"));
    EXPECT_EQ(read_text(board.board / "newupl.log"), "");
}

}  // namespace

struct PassedOverCase {
    std::string name;
    LastCall last;
};

void PrintTo(const PassedOverCase& tested, std::ostream* out) {
    *out << tested.name;
}

class PassedOver : public ::testing::TestWithParam<PassedOverCase> {};

// The operator's calls (any name the operator's name begins with, without regard to case) and
// local calls are not checked: the watermark moves past their uploads, nothing else changes.
TEST_P(PassedOver, MovesOnlyTheWatermark) {
    AfterCallBoard board;
    board.calls.back() = GetParam().last;
    board.files.users->push_back(compared_user("John", 100, 1, 1, 1, 1, 1, 1));
    board.write();
    const Bytes before = board.users();
    age_file(users_bbs_path(board.board.path));

    DoorRun run;
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(board.run_door(run), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4500ms) << "a closing pause";
    expect_own_end(run);
    expect_only_the_watermark_moved(board, before);
}

INSTANTIATE_TEST_SUITE_P(
    LastCall, PassedOver,
    ::testing::Values(PassedOverCase{"OperatorInOtherCase", {"john smith", 2400}},
                      PassedOverCase{"BeginningOfTheOperatorsName", {"John", 2400}},
                      PassedOverCase{"EmptyName", {"", 2400}},
                      PassedOverCase{"LocalCall", {"John Smithers", 0}}),
    [](const ::testing::TestParamInfo<PassedOverCase>& each) { return each.param.name; });

struct RefusedCase {
    std::string name;
    std::size_t users_before = 0;  // records before the caller's
    std::size_t users_after = 1;   // and after it
};

void PrintTo(const RefusedCase& tested, std::ostream* out) {
    *out << tested.name;
}

class OneRefused : public ::testing::TestWithParam<RefusedCase> {};

// A name longer than the operator's is checked. The record is found whatever the case of the
// name in LASTCALL.BBS, the logs carry the user file's spelling, and the refused upload comes
// off the record: one file and its 2 Kb fewer uploaded, 2 Kb more today, files and Kb
// downloaded as they were. No other byte of the user file changes.
TEST_P(OneRefused, CorrectsTheCallersRecordOnly) {
    const RefusedCase& tested = GetParam();
    AfterCallBoard board;
    board.calls.back() = {"JOHN smithers", 2400};
    std::vector<UserFields> users;
    for (std::size_t i = 0; i < tested.users_before; ++i)
        users.push_back(compared_user("User " + std::to_string(i), 10, 1, 2, 3, 4, 5, 6));
    const std::size_t record = users.size();
    users.push_back(uploader());
    for (std::size_t i = 0; i < tested.users_after; ++i)
        users.push_back(i == 0 ? uploader() : compared_user("Later", 10, 1, 2, 3, 4, 5, 6));
    board.files.users = users;
    board.write();
    const Bytes before = board.users();

    DoorRun run;
    ASSERT_EQ(board.run_door(run), 0);
    expect_own_end(run);

    const Bytes after = board.users();
    ASSERT_EQ(after.size(), before.size());
    const std::size_t at = record * user_record_size;
    EXPECT_EQ(word_at(after, at + 136), 5) << "files uploaded";
    EXPECT_EQ(word_at(after, at + 138), 18) << "files downloaded";
    EXPECT_EQ(word_at(after, at + 140), 898) << "Kb uploaded";
    EXPECT_EQ(word_at(after, at + 142), 2700) << "Kb downloaded";
    EXPECT_EQ(word_at(after, at + 144), 122) << "Kb downloaded today";
    std::size_t others_changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool written = i >= at + written_from && i < at + written_to;
        if (!written && after[i] != before[i]) ++others_changed;
    }
    EXPECT_EQ(others_changed, 0u) << "bytes outside the five words of the caller's record";

    EXPECT_TRUE(read_text(board.board / "newupl.log").starts_with("GOOD.TXT \t John Smithers   "))
        << read_text(board.board / "newupl.log");
    EXPECT_TRUE(read_text(board.board / "radupli.log").starts_with("BAD.EXE\tJohn Smithers   "))
        << read_text(board.board / "radupli.log");
    EXPECT_FALSE(fs::exists(board.uploads / "BAD.EXE"));
    EXPECT_TRUE(fs::exists(board.uploads / "GOOD.TXT"));
    EXPECT_NE(board.watermark(), old_watermark);
}

INSTANTIATE_TEST_SUITE_P(
    UserFile, OneRefused,
    ::testing::Values(RefusedCase{"SmallBoard", 1, 1},
                      // Far more records than 16-bit positions of the user file reach; the twin
                      // record after the caller's is left alone.
                      RefusedCase{"CallerNearTheEndOfThousands", 5000, 2}),
    [](const ::testing::TestParamInfo<RefusedCase>& each) { return each.param.name; });

// Nothing refused: nothing corrects the record, so nothing is written into the user file.
TEST(AfterCall, LeavesEveryByteWhenNothingIsRefused) {
    AfterCallBoard board;
    board.log = {good_line};
    board.write();
    const Bytes before = board.users();
    age_file(users_bbs_path(board.board.path));

    DoorRun run;
    ASSERT_EQ(board.run_door(run), 0);
    EXPECT_EQ(board.users(), before);
    EXPECT_FALSE(written_since_aged(users_bbs_path(board.board.path)));
    EXPECT_TRUE(read_text(board.board / "newupl.log").starts_with("GOOD.TXT \t John Smithers"));
    EXPECT_FALSE(fs::exists(board.board / "radupli.log"));
    EXPECT_NE(board.watermark(), old_watermark);
}

struct NoRecordCase {
    std::string name;
    bool users_file = true;  // USERS.BBS present
    std::string last_caller;
};

void PrintTo(const NoRecordCase& tested, std::ostream* out) {
    *out << tested.name;
}

class NoRecord : public ::testing::TestWithParam<NoRecordCase> {};

// Without a record for the last caller there is nothing to correct: the operator is told on the
// local screen only, the call's uploads are passed over with the watermark moved, and no record
// of the user file takes the caller's counters.
TEST_P(NoRecord, TellsTheOperatorAndMovesTheWatermark) {
    const NoRecordCase& tested = GetParam();
    AfterCallBoard board;
    board.calls.back() = {tested.last_caller, 2400};
    if (!tested.users_file) board.files.users.reset();
    board.write();
    const Bytes before = tested.users_file ? board.users() : Bytes{};
    if (tested.users_file) age_file(users_bbs_path(board.board.path));

    DoorRun run;
    ASSERT_EQ(board.run_door(run, {"A", "B2400", "P1"}, CallerLine::pty), 0);
    expect_own_end(run);
    EXPECT_NE(local_bytes(run).find("\nUnable to read USERS.BBS\n\n"), std::string::npos)
        << printable(local_bytes(run));
    EXPECT_EQ(remote_bytes(run).find("Unable to read"), std::string::npos);
    if (tested.users_file) {
        expect_only_the_watermark_moved(board, before);
    } else {
        EXPECT_NE(board.watermark(), old_watermark);
        EXPECT_FALSE(fs::exists(users_bbs_path(board.board.path))) << "a user file was made";
        EXPECT_TRUE(fs::exists(board.uploads / "BAD.EXE"));
    }
}

INSTANTIATE_TEST_SUITE_P(LastCaller, NoRecord,
                         ::testing::Values(NoRecordCase{"NotInTheUserFile", true, "Karl Unknown"},
                                           // A name that only begins like a stored one is no match.
                                           NoRecordCase{"OnlyTheStartOfAStoredName", true, "Jane"},
                                           NoRecordCase{"NoUserFile", false, "John Smithers"}),
                         [](const ::testing::TestParamInfo<NoRecordCase>& each) {
                             return each.param.name;
                         });

class NoLastCall : public ::testing::TestWithParam<std::size_t> {};

// Without a usable LASTCALL.BBS nobody is known to have called: the message on the local screen,
// and nothing else happens: the watermark stays, no log is made, the user file is not touched.
TEST_P(NoLastCall, TellsTheOperatorAndChangesNothing) {
    AfterCallBoard board;
    board.write();
    const fs::path last_call = board.board / "LASTCALL.BBS";
    if (GetParam() == 0) {
        fs::remove(last_call);
    } else {
        Bytes cut = read_file(last_call);
        cut.erase(cut.begin(), cut.end() - static_cast<std::ptrdiff_t>(GetParam()));
        write_file(last_call, cut);
    }
    const Bytes before = board.users();
    age_file(users_bbs_path(board.board.path));

    DoorRun run;
    ASSERT_EQ(board.run_door(run, {"A", "B2400", "P1"}, CallerLine::pty), 0);
    expect_own_end(run);
    EXPECT_NE(local_bytes(run).find("\nUnable to read LASTCALL.BBS\n\n"), std::string::npos)
        << printable(local_bytes(run));
    EXPECT_EQ(remote_bytes(run).find("Unable to read"), std::string::npos);
    EXPECT_EQ(board.watermark(), old_watermark);
    EXPECT_FALSE(fs::exists(board.board / "newupl.log"));
    EXPECT_EQ(board.users(), before);
    EXPECT_FALSE(written_since_aged(users_bbs_path(board.board.path)));
    EXPECT_TRUE(fs::exists(board.uploads / "BAD.EXE"));
}

// No file at all, and one shorter than the last record's two fields (79 bytes).
INSTANTIATE_TEST_SUITE_P(LastCallFile, NoLastCall, ::testing::Values(0, 79),
                         [](const ::testing::TestParamInfo<std::size_t>& each) {
                             return each.param == 0 ? std::string("Missing")
                                                    : "Only" + std::to_string(each.param) + "Bytes";
                         });

// A board whose first upload of the call, SLOW.ZIP, is tested by an archiver on PATH that says
// when it has started, takes a second and finds the archive damaged; PATH is put back at the end.
struct SlowArchiveBoard : AfterCallBoard {
    fs::path started = board / "archiver-started";
    std::optional<PathFor> path;

    SlowArchiveBoard() {
        log = {"> 19 Dec 05:46:30 Upload [Zmodem] C:\\FILES\\UPLOADS\\SLOW.ZIP", bad_line};
        write();
        write_file(uploads / "SLOW.ZIP", std::string(bad_bytes, 'z'));
        const fs::path archivers = board / "archivers";
        fs::create_directories(archivers);
        write_file(archivers / "pkunzip",
                   "#!/bin/sh\ntouch '" + started.string() + "'\nsleep 1\nexit 1\n");
        fs::permissions(archivers / "pkunzip", fs::perms::owner_all);
        path.emplace(archivers);
    }

    // Starts the door and returns once the archiver is at work on SLOW.ZIP.
    bool start_until_testing(DoorRun& run) {
        start_door(run, {.board = board.path, .args = {"A"}, .console_onlcr = false});
        for (int i = 0; i < 500 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
        return fs::exists(started);
    }
};

// A termination signal while an upload's archive is being tested: the archiver is stopped, that
// upload is neither accepted nor refused, the scan stops, and what the refusals before it
// corrected still goes into the caller's record.
TEST(AfterCall, ASignalDuringTheScanStillWritesTheRecordBack) {
    SlowArchiveBoard board;
    board.log = {bad_line, board.log.front()};  // BAD.EXE is refused before SLOW.ZIP is tested
    board.write();
    DoorRun run;
    ASSERT_TRUE(board.start_until_testing(run)) << printable(local_bytes(run));
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    ASSERT_EQ(wait_exit(run), 0);

    const Bytes after = board.users();
    const std::size_t at = user_record_size;  // the caller's is the second record
    EXPECT_EQ(word_at(after, at + 136), 5) << "files uploaded";
    EXPECT_EQ(word_at(after, at + 140), 898) << "Kb uploaded";
    EXPECT_EQ(word_at(after, at + 144), 122) << "Kb downloaded today";
    EXPECT_FALSE(fs::exists(board.uploads / "BAD.EXE"));
    EXPECT_TRUE(fs::exists(board.uploads / "SLOW.ZIP")) << "the stopped test refused it";
    EXPECT_EQ(read_text(board.board / "radupli.log").find("SLOW.ZIP"), std::string::npos);
    EXPECT_TRUE(read_text(board.board / "radupli.log").starts_with("BAD.EXE\tJohn Smithers"));
    EXPECT_EQ(read_text(board.board / "newupl.log"), "");
}

// The BBS cut the user file short while the uploads were checked, so the caller's record is no
// longer there when a refusal would correct it: nothing is written, the file is not extended,
// and the operator is told.
TEST(AfterCall, AUserFileCutShortDuringTheScanIsNotWrittenNorExtended) {
    SlowArchiveBoard board;
    DoorRun run;
    ASSERT_TRUE(board.start_until_testing(run)) << printable(local_bytes(run));
    Bytes cut = board.users();
    cut.resize(user_record_size + 100);  // the first record and a part of the caller's
    write_file(users_bbs_path(board.board.path), cut);
    ASSERT_EQ(wait_exit(run), 0);

    EXPECT_EQ(board.users(), cut);
    EXPECT_NE(
        local_bytes(run).find("Unable to write USERS.BBS: the caller's record stays as it was"),
        std::string::npos)
        << printable(local_bytes(run));
    EXPECT_FALSE(fs::exists(board.uploads / "BAD.EXE")) << "the scan stopped early";
}
