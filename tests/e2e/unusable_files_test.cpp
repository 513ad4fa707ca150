// Board files that are no ordinary files: a FIFO or a device in place of CONFIG.RA, EXITINFO.BBS,
// LIMITS.CTL or USERS.BBS is a file that cannot be opened, and the door never waits on it;
// an EXITINFO.BBS cut short during the call is not filled out by the write-back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// What the door does with the file in place of the board's own.
enum class Outcome {
    unable_to_read,  // ends at once with the message
    carries_on,      // as without the file: the comparison waits for a key, twice
    leaves_call,     // the comparison cannot read the user file and leaves through the exit path
};

struct UnusableCase {
    std::string name;
    std::function<fs::path(const fs::path&)> where;  // the file's place on the board
    bool fifo = true;                                // else a link to /dev/zero
    Outcome outcome;
};

void PrintTo(const UnusableCase& tested, std::ostream* out) {
    *out << tested.name;
}

fs::path exitinfo_bbs_place(const fs::path& board) {
    return board / "EXITINFO.BBS";
}
fs::path config_ra_place(const fs::path& board) {
    return board / "CONFIG.RA";
}
fs::path limits_ctl_place(const fs::path& board) {
    return board / "LIMITS.CTL";
}

}  // namespace

class UnusableFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableFile, IsAFileThatCannotBeOpenedAndNeverHoldsTheDoor) {
    const UnusableCase& tested = GetParam();
    TempDir board;
    write_board(board.path, typical_board());
    fs::path file = tested.where(board.path);
    fs::remove(file);
    if (tested.fifo) {
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else {
        fs::create_symlink("/dev/zero", file);
    }

    DoorRun run;
    // The console as it is, so the fatal message's own line ends show.
    start_door(run, {.board = board.path,
                     .args = {"T30", "S"},
                     .line = CallerLine::pty,
                     .console_onlcr = tested.outcome != Outcome::unable_to_read});
    if (tested.outcome == Outcome::carries_on) {
        ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
        send_local(run, "x");
        ASSERT_TRUE(wait_for_local(run, any_key_prompt, 10s, 2)) << printable(local_bytes(run));
        send_local(run, "x");
    }
    ASSERT_EQ(wait_exit(run), 0) << printable(local_bytes(run));

    std::string local = local_bytes(run);
    if (tested.outcome == Outcome::unable_to_read) {
        std::string message = "\nUnable to read " + file.filename().string() + "\n\n";
        EXPECT_TRUE(local.ends_with(message + std::string(console_end_bytes))) << printable(local);
    } else {
        EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
    }
    if (tested.outcome == Outcome::leaves_call) {
        EXPECT_EQ(local.find(any_key_prompt), std::string::npos) << printable(local);
    }
    // The file in its place is left as it was.
    struct stat status;
    ASSERT_EQ(lstat(file.c_str(), &status), 0);
    EXPECT_EQ(tested.fifo ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode), true);
}

INSTANTIATE_TEST_SUITE_P(
    BoardFiles, UnusableFile,
    ::testing::Values(
        UnusableCase{"ConfigFifo", config_ra_place, true, Outcome::unable_to_read},
        UnusableCase{"ExitInfoFifo", exitinfo_bbs_place, true, Outcome::unable_to_read},
        UnusableCase{"ExitInfoZero", exitinfo_bbs_place, false, Outcome::unable_to_read},
        UnusableCase{"LimitsFifo", limits_ctl_place, true, Outcome::carries_on},
        UnusableCase{"LimitsZero", limits_ctl_place, false, Outcome::carries_on},
        UnusableCase{"UsersFifo", users_bbs_path, true, Outcome::leaves_call},
        UnusableCase{"UsersZero", users_bbs_path, false, Outcome::leaves_call}),
    [](const ::testing::TestParamInfo<UnusableCase>& each) { return each.param.name; });

struct CutCase {
    std::string name;
    std::size_t cut_to;  // bytes of EXITINFO.BBS left while the door waits for a key
};

void PrintTo(const CutCase& tested, std::ostream* out) {
    *out << tested.name;
}

class CutDuringTheCall : public ::testing::TestWithParam<CutCase> {};

// The BBS's exchange file is cut short while the door waits at a prompt: the write-back does
// not fill it out again with bytes the BBS never wrote, and the operator is told.
TEST_P(CutDuringTheCall, ExitInfoIsNotExtendedAndTheOperatorIsTold) {
    const CutCase& tested = GetParam();
    TempDir board;
    write_board(board.path, typical_board());
    fs::path exitinfo = board / "EXITINFO.BBS";
    DoorRun run;
    start_door(run,
               {.board = board.path, .args = {"S", "FA1", "XB2", "T30"}, .line = CallerLine::pty});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    Bytes cut = read_file(exitinfo);
    ASSERT_GT(cut.size(), tested.cut_to);
    cut.resize(tested.cut_to);
    ASSERT_EQ(truncate(exitinfo.c_str(), static_cast<off_t>(tested.cut_to)), 0);
    send_local(run, "x");
    ASSERT_TRUE(wait_for_local(run, any_key_prompt, 10s, 2)) << printable(local_bytes(run));
    send_local(run, "x");
    ASSERT_EQ(wait_exit(run), 0);

    std::string local = local_bytes(run);
    EXPECT_NE(local.find("Unable to write EXITINFO.BBS"), std::string::npos) << printable(local);
    EXPECT_EQ(remote_bytes(run).find("Unable to write"), std::string::npos);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
    EXPECT_EQ(fs::file_size(exitinfo), tested.cut_to);
    if (tested.cut_to < 361) {
        EXPECT_EQ(read_file(exitinfo), cut);
    }
}

// The flag bytes lie at 361 to 364, the counters from 373 to 388.
INSTANTIATE_TEST_SUITE_P(ExitInfo, CutDuringTheCall,
                         ::testing::Values(CutCase{"BeforeTheFlags", 200},
                                           CutCase{"InsideTheCounters", 380}),
                         [](const ::testing::TestParamInfo<CutCase>& each) {
                             return each.param.name;
                         });
