// The caller's hang-up, the operator's F1 and the termination signals at random moments of
// each job on the sample board: the exit path runs exactly once, the door ends with exit code
// 0, and EXITINFO.BBS gets the right counters back and nothing else.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/path_for.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

enum class Interruption { hang_up, f1_key, sigterm, sighup, sigint };
enum class InterruptedJob { comparison, request, upload_check };

struct InterruptionCase {
    std::string name;
    InterruptedJob job;
    Interruption interruption;
};

void PrintTo(const InterruptionCase& tested, std::ostream* out) {
    *out << tested.name;
}

namespace {

constexpr int runs_per_case = 4;
constexpr int latest_interruption_ms = 400;
constexpr std::string_view closing_text = " FILEWARDEN vers. 3.0F - ";

// The lines of a file; 0 for none.
int lines_in(const fs::path& path) {
    if (!fs::exists(path)) return 0;
    std::string text = read_text(path);
    int lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// The switches of a job on the sample board, the caller on COM1 at 2400 bits per second.
std::vector<std::string> job_switches(InterruptedJob job) {
    switch (job) {
        case InterruptedJob::comparison:
            return {"P1", "B2400", "T30", "S"};
        case InterruptedJob::request:
            return {"P1", "B2400", "T30", "DC:\\FILES\\UPLOADS"};
        case InterruptedJob::upload_check:
            return {"P1", "B2400", "U"};
    }
    return {};
}

// Interrupts the door as the case says.
void interrupt(DoorRun& run, Interruption interruption) {
    switch (interruption) {
        case Interruption::hang_up:
            hang_up(run);
            break;
        case Interruption::f1_key:
            send_local(run, "\x1bOP");
            break;
        case Interruption::sigterm:
            kill(run.pid, SIGTERM);
            break;
        case Interruption::sighup:
            kill(run.pid, SIGHUP);
            break;
        case Interruption::sigint:
            kill(run.pid, SIGINT);
            break;
    }
}

}  // namespace

class Interrupted : public ::testing::TestWithParam<InterruptionCase> {};

TEST_P(Interrupted, RunsTheExitPathOnceAndWritesTheRightCountersBack) {
    const InterruptionCase& tested = GetParam();
    PathFor wrappers(archiver_wrappers());
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(tested.name)));
    std::uniform_int_distribution<int> delay_ms(0, latest_interruption_ms);

    for (int i = 0; i < runs_per_case; ++i) {
        TempDir board;
        ASSERT_NO_FATAL_FAILURE(make_sample_board(board.path));
        const Bytes before = read_file(board / "EXITINFO.BBS");
        int delay = delay_ms(random);
        SCOPED_TRACE("interrupted after " + std::to_string(delay) + " ms");

        DoorRun run;
        start_door(run, {.board = board.path,
                         .args = job_switches(tested.job),
                         .line = CallerLine::pty,
                         .console_onlcr = false});
        if (tested.job == InterruptedJob::request) {
            ASSERT_TRUE(wait_for_remote(run, "Transfert Protocol:"))
                << printable(remote_bytes(run));
            send_remote(run, "2");
            ASSERT_TRUE(wait_for_remote(run, "Titles >: "));
            send_remote(run, "*.ZIP *.TXT NEWTOOL.ZIP\r");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (still_running(run)) interrupt(run, tested.interruption);
        ASSERT_EQ(wait_exit(run, 30s), 0) << printable(local_bytes(run));

        std::string local = local_bytes(run);
        std::size_t first = local.find(closing_text);
        ASSERT_NE(first, std::string::npos) << "no closing line: " << printable(local);
        EXPECT_EQ(local.find(closing_text, first + 1), std::string::npos) << "the exit path twice";
        EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);

        const Bytes after = read_file(board / "EXITINFO.BBS");
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t at = 0; at < before.size(); ++at) {
            if (!exitinfo_written_back(at)) {
                EXPECT_EQ(after[at], before[at]) << "byte " << at;
            }
        }
        // Only the upload check changes counters, by one upload for each refusal logged; the
        // operator's F1 and a lost caller change none. No flag switch was given, so nothing is
        // withdrawn, and flag A1, which a request that got to its copies raises, is set already.
        int refusals = lines_in(board / "radupli.log");
        EXPECT_EQ(word_at(after, 377), word_at(before, 377) - refusals) << "files uploaded";
        for (std::size_t at = exitinfo_flag_sets_at; at < exitinfo_flag_sets_end; ++at)
            EXPECT_EQ(after[at], before[at]);
        for (std::size_t at : {373u, 375u, 379u, 383u, 387u})
            EXPECT_EQ(word_at(after, at), word_at(before, at)) << "counter at " << at;
        if (refusals == 0) {
            EXPECT_EQ(word_at(after, 381), word_at(before, 381));
            EXPECT_EQ(word_at(after, 385), word_at(before, 385));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, Interrupted,
    ::testing::Values(
        InterruptionCase{"ComparisonHangUp", InterruptedJob::comparison, Interruption::hang_up},
        InterruptionCase{"ComparisonF1", InterruptedJob::comparison, Interruption::f1_key},
        InterruptionCase{"ComparisonTerm", InterruptedJob::comparison, Interruption::sigterm},
        InterruptionCase{"RequestHangUp", InterruptedJob::request, Interruption::hang_up},
        InterruptionCase{"RequestF1", InterruptedJob::request, Interruption::f1_key},
        InterruptionCase{"RequestHup", InterruptedJob::request, Interruption::sighup},
        InterruptionCase{"UploadCheckHangUp", InterruptedJob::upload_check, Interruption::hang_up},
        InterruptionCase{"UploadCheckTerm", InterruptedJob::upload_check, Interruption::sigterm},
        InterruptionCase{"UploadCheckInt", InterruptedJob::upload_check, Interruption::sigint}),
    [](const ::testing::TestParamInfo<InterruptionCase>& each) { return each.param.name; });
