// A wait for a key sleeps until something happens, yet the idle timeout still ends the call at
// the start of the second in which it runs out, with or without a caller on the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int short_idle_timeout = 1;  // seconds
constexpr double prompt_seen_slack =
    0.1;  // seconds between the door's taking the time and the prompt reaching the test
constexpr double leave_slack = 0.3;  // seconds from the start of the second to the write-back
constexpr double stamp_slack =
    0.02;  // a file's time stamp comes from a clock a tick behind the real one

// The real-time clock now, in seconds since 1970.
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// When a file was last written, in seconds since 1970.
double written_at(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return static_cast<double>(info.st_mtim.tv_sec) +
           static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

}  // namespace

// A wait of the door, and the line it runs with.
struct IdleCase {
    std::string name;
    std::vector<std::string> args;
    std::string_view prompt;  // shown when the wait begins
    CallerLine line;
};

void PrintTo(const IdleCase& tested, std::ostream* out) {
    *out << tested.name;
}

class IdleTimeoutMoment : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleTimeoutMoment, EndsTheCallAtTheStartOfTheFirstSecondPastTheTimeout) {
    TempDir board;
    BoardFiles files = typical_board();
    files.config.idle_timeout = short_idle_timeout;
    write_board(board.path, files);
    age_file(board / "EXITINFO.BBS");
    DoorRun run;
    std::vector<std::string> args = GetParam().args;
    if (GetParam().line != CallerLine::none) args.insert(args.begin(), "B38400");
    start_door(run, {.board = board.path, .args = args, .line = GetParam().line});
    ASSERT_TRUE(wait_for_local(run, GetParam().prompt)) << printable(local_bytes(run));
    double prompt_seen = now_seconds();
    ASSERT_EQ(wait_exit(run, 20s), 0);
    ASSERT_TRUE(written_since_aged(board / "EXITINFO.BBS"));

    // The wait began in the second of the prompt (or the one before, when it came just past a
    // second's start); the call ends once the seconds since then are more than the timeout, and
    // the exit path writes the caller's counters back at once.
    double left = written_at(board / "EXITINFO.BBS");
    double earliest = std::floor(prompt_seen - prompt_seen_slack) + short_idle_timeout + 1;
    double latest = std::floor(prompt_seen) + short_idle_timeout + 1;
    EXPECT_GE(left, earliest - stamp_slack) << "the call ended before its idle timeout ran out";
    EXPECT_LE(left, latest + leave_slack) << "the call ended " << left - std::floor(prompt_seen)
                                          << " s after the second of the prompt";
    double into_second = left - std::round(left);
    EXPECT_TRUE(into_second > -stamp_slack && into_second < leave_slack)
        << "not at the start of a second: " << into_second << " s past it";
}

const std::vector<std::string> comparison = {"T30", "S"};
const std::vector<std::string> request = {"DC:\\DL", "FA1", "T30"};
constexpr std::string_view protocol_prompt = "Transfert Protocol:";

INSTANTIATE_TEST_SUITE_P(
    IdleWait, IdleTimeoutMoment,
    ::testing::Values(IdleCase{"AnyKeyLocalOnly", comparison, any_key_prompt, CallerLine::none},
                      IdleCase{"AnyKeyPseudoTerminal", comparison, any_key_prompt, CallerLine::pty},
                      IdleCase{"AnyKeyUnixSocket", comparison, any_key_prompt, CallerLine::socket},
                      IdleCase{"RequestProtocolPseudoTerminal", request, protocol_prompt,
                               CallerLine::pty}),
    [](const ::testing::TestParamInfo<IdleCase>& each) { return each.param.name; });
