// The door killed outright (SIGKILL) at random moments of the upload check on the sample
// board, while it refuses uploads and writes each refusal's correction into the caller's
// record (EXITINFO.BBS during the call, the last caller's record of USERS.BBS after it):
// after every kill each files.bbs is a whole list, the old one or one of the rewrites, never
// a mix nor missing; the caller's record is the one after some number of refusals, and no
// refused upload that is gone from the board is missing from it but the one in hand; the logs
// hold whole lines; no other file of the board is damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/dos_text.h"
#include "tests/support/door_board.h"
#include "tests/support/path_for.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int least_kills = 200;
constexpr int workers = 8;
constexpr int runs_per_worker = 48;
const fs::path uploads_list = fs::path("drive_c") / "FILES" / "UPLOADS" / "files.bbs";
const fs::path uploads_backup = fs::path("drive_c") / "FILES" / "UPLOADS" / "files.bAK";

using Snapshot = std::map<fs::path, std::string>;

// Starts the door in the board with the one switch, its screens on /dev/null.
pid_t start_upload_check(const fs::path& board, const char* job_switch) {
    static const std::string program = FILEWARDEN_PROGRAM;
    pid_t pid = fork();
    if (pid == 0) {
        int null_device = open("/dev/null", O_RDWR);
        if (chdir(board.c_str()) != 0 || null_device < 0) _exit(127);
        dup2(null_device, 0);
        dup2(null_device, 1);
        dup2(null_device, 2);
        execl(program.c_str(), program.c_str(), job_switch, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The lines of a list that do not begin with the file's name.
std::string without_lines_of(const std::string& list, const std::string& name) {
    std::string kept;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find("\r\n", at);
        end = end == std::string::npos ? list.size() : end + 2;
        std::string line = list.substr(at, end - at);
        if (!dos_starts_with(line, name)) kept += line;
        at = end;
    }
    return kept;
}

// The names at the start of the lines of radupli.log, in order.
std::vector<std::string> refused_names(const std::string& log) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find("\r\n", at);
        if (end == std::string::npos) break;
        names.push_back(log.substr(at, log.find('\t', at) - at));
        at = end + 2;
    }
    return names;
}

constexpr std::size_t uploads_at = 136;    // in the caller's record: files uploaded,
constexpr std::size_t upload_kb_at = 140;  // Kb uploaded,
constexpr std::size_t today_kb_at = 144;   // Kb downloaded today

// What a board may hold after a kill: the board before the run and after a whole run, and
// each list and caller's record the refusals write one after another.
struct Outcomes {
    Snapshot before;
    Snapshot after;
    fs::path record_file;              // EXITINFO.BBS or USERS.BBS
    std::vector<std::string> lists;    // the upload area's list before and after each refusal
    std::vector<std::string> records;  // the record file before and after each upload that goes
    std::vector<fs::path> refused;     // the refused uploads that go, in the order of the refusals
    std::chrono::microseconds written_back{0};  // when the whole run last wrote the record
};

std::uint16_t word_of(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void put_word(std::string& bytes, std::size_t at, long value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The record file after one more refusal of a file of that many bytes: one upload and its Kb
// (at least 1) fewer, the Kb more for today, none of them past its bounds.
std::string after_refusal(std::string record_file, std::size_t record_at, std::size_t bytes) {
    const long kb = std::max<long>(1, static_cast<long>(bytes / 1024));
    const std::size_t at = record_at;
    put_word(record_file, at + uploads_at,
             std::max<long>(0, word_of(record_file, at + uploads_at) - 1));
    put_word(record_file, at + upload_kb_at,
             std::max<long>(0, word_of(record_file, at + upload_kb_at) - kb));
    put_word(record_file, at + today_kb_at,
             std::min<long>(65535, word_of(record_file, at + today_kb_at) + kb));
    return record_file;
}

// Where the caller's record lies in the file: EXITINFO.BBS holds it at 241, USERS.BBS at the
// record that bears the sample caller's name, found on the board before the run.
std::size_t caller_record_at(const Outcomes& outcomes) {
    if (outcomes.record_file == "EXITINFO.BBS") return 241;
    constexpr std::string_view caller = "Mary Walker";
    const std::string& users = outcomes.before.at(outcomes.record_file);
    for (std::size_t at = 0; at + 158 <= users.size(); at += 158) {
        if (static_cast<unsigned char>(users[at]) == caller.size() &&
            users.compare(at + 1, caller.size(), caller) == 0)
            return at;
    }
    ADD_FAILURE() << "no record of " << caller << " in " << outcomes.record_file;
    return 0;
}

// Empty when the board is one a kill may leave, else what is wrong with it.
std::string damage_of(const Snapshot& now, const Outcomes& outcomes) {
    auto is_list = [&](const std::string& bytes, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (outcomes.lists[i] == bytes) return true;
        return false;
    };
    for (const auto& [place, old_bytes] : outcomes.before) {
        auto found = now.find(place);
        auto whole_run = outcomes.after.find(place);
        std::string shown = place.string();
        if (place == uploads_list) {
            if (found == now.end()) return shown + " is missing";
            if (!is_list(found->second, 0, outcomes.lists.size())) return shown + " is a mix";
        } else if (place == "RA-UDUP.DAT") {
            // The start of the run that was killed: a whole time text, CR LF and the NUL.
            if (found == now.end()) return shown + " is missing";
            const std::string& mark = found->second;
            bool whole = mark.size() == 27 && mark.ends_with(std::string("\r\n\0", 3)) &&
                         mark[3] == ' ' && mark[19] == ' ';
            if (mark != old_bytes && !whole) return shown + " holds no whole time text";
        } else if (place == outcomes.record_file) {
            if (found == now.end()) return shown + " is gone";
            auto state = std::find(outcomes.records.begin(), outcomes.records.end(), found->second);
            if (state == outcomes.records.end()) return shown + " holds no refusals' corrections";
            // Every refused file gone from the board is charged, but for the refusal in hand
            // when its file goes just before its correction is written; no refusal is charged
            // before its check ends, the one in hand aside.
            const auto charged = static_cast<std::size_t>(state - outcomes.records.begin());
            std::size_t gone = 0;
            for (const fs::path& upload : outcomes.refused) gone += now.contains(upload) ? 0 : 1;
            if (charged + 1 < gone) return shown + " lost the correction of an upload gone";
            std::size_t listed = 0;
            for (std::size_t k = 0; k < outcomes.lists.size(); ++k)
                if (outcomes.lists[k] == now.at(uploads_list)) listed = k;
            if (charged > listed + 1) return shown + " charged an upload still listed";
        } else if (place.parent_path().filename() == "UPLOADS") {
            // An upload is whole, or gone when the whole run deleted it.
            if (found == now.end() && whole_run == outcomes.after.end()) continue;
            if (found == now.end()) return shown + " is gone";
            if (found->second != old_bytes) return shown + " was changed";
        } else {
            if (found == now.end()) return shown + " is gone";
            bool old_or_new = found->second == old_bytes || (whole_run != outcomes.after.end() &&
                                                             found->second == whole_run->second);
            if (!old_or_new) return shown + " is neither as it was nor as a whole run leaves it";
        }
    }
    for (const auto& [place, bytes] : now) {
        if (outcomes.before.contains(place)) continue;
        std::string name = place.filename().string();
        auto whole_run = outcomes.after.find(place);
        if (place == uploads_backup) {
            if (!is_list(bytes, 0, outcomes.lists.size() - 1)) return "files.bAK is no whole list";
        } else if (name == "newupl.log" || name == "radupli.log") {
            // Appended line by line: a beginning of what the whole run wrote, whole lines.
            if (whole_run == outcomes.after.end() || !whole_run->second.starts_with(bytes) ||
                (!bytes.empty() && !bytes.ends_with("\r\n")))
                return name + " holds a part of a line";
        } else if (name != "files.bKK" && name != "RA-UDUP.DKK" && name != "fileward.lck") {
            // A work file may stay behind a kill: the next run writes it anew. So may the
            // node's guard: the next door locks it and removes it at its end.
            return place.string() + " was left on the board";
        }
    }
    return "";
}

// A whole run of the upload check, watched for the moment it writes the caller's record back.
Outcomes whole_run(const fs::path& template_board, const char* job_switch,
                   const fs::path& record_file) {
    Outcomes outcomes;
    outcomes.record_file = record_file;
    outcomes.before = tree_snapshot<std::string>(template_board);
    TempDir board;
    fs::copy(template_board, board.path,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = start_upload_check(board.path, job_switch);
    int status = 0;
    // Each write-back is seen by the first look after it, at the latest the look after the
    // exit: a door that writes the record and ends between two looks has still written it.
    std::string seen = outcomes.before[record_file];
    auto watch = [&] {
        std::string now = read_text(board.path / record_file);
        if (now != seen) {
            seen = now;
            outcomes.written_back = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
        }
    };
    while (waitpid(pid, &status, WNOHANG) == 0) {
        watch();
        std::this_thread::sleep_for(200us);
    }
    watch();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    outcomes.after = tree_snapshot<std::string>(board.path);
    std::string list = outcomes.before[uploads_list];
    outcomes.lists.push_back(list);
    std::string record = outcomes.before[record_file];
    outcomes.records.push_back(record);
    const std::size_t record_at = caller_record_at(outcomes);
    for (const std::string& name : refused_names(outcomes.after["radupli.log"])) {
        list = without_lines_of(list, name);
        outcomes.lists.push_back(list);
        // Only an upload that leaves the board is taken off the caller's counters.
        const fs::path upload = uploads_list.parent_path() / name;
        if (outcomes.after.contains(upload)) continue;
        outcomes.refused.push_back(upload);
        record = after_refusal(record, record_at, outcomes.before.at(upload).size());
        outcomes.records.push_back(record);
    }
    return outcomes;
}

}  // namespace

// The job's switch and the file of the caller's record it writes back.
struct KilledJob {
    const char* job_switch;
    fs::path record_file;
};

void PrintTo(const KilledJob& job, std::ostream* out) {
    *out << job.job_switch;
}

class CrashSafety : public ::testing::TestWithParam<KilledJob> {};

TEST_P(CrashSafety, AKillAtAnyMomentLeavesEveryFileWholeAndEachUploadGoneCharged) {
    const KilledJob& job = GetParam();
    PathFor wrappers(archiver_wrappers());
    TempDir template_board;
    ASSERT_NO_FATAL_FAILURE(make_sample_board(template_board.path));

    const Outcomes outcomes = whole_run(template_board.path, job.job_switch, job.record_file);
    ASSERT_GT(outcomes.written_back.count(), 0) << "the whole run wrote the record back";
    ASSERT_GE(outcomes.lists.size(), 3u) << "the whole run refused uploads";
    ASSERT_GE(outcomes.refused.size(), 2u) << "the whole run took refused uploads off the board";
    ASSERT_EQ(outcomes.lists.back(), outcomes.after.at(uploads_list));
    ASSERT_EQ(outcomes.records.back(), outcomes.after.at(job.record_file))
        << "the whole run's record is the one after all its refusals";

    // Kill moments spread evenly over the scales of time from half a millisecond to three
    // times the whole run's last write-back, so that the runs side by side, slower or faster than
    // the whole run alone, are still killed before, during and after the refusals.
    const double earliest_us = 500.0;
    const double latest_us = 3.0 * static_cast<double>(outcomes.written_back.count());
    std::atomic<int> kills = 0;
    std::vector<std::thread> threads;
    std::mutex faults_mutex;
    std::vector<std::string> faults;
    std::map<std::size_t, int> lists_seen;  // kills that left the k-th list, by k
    int written_seen = 0;                   // kills after the caller's record was written back
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::mt19937 random(static_cast<unsigned>(w * 7919 + 17));
            std::uniform_real_distribution<double> scale(std::log(earliest_us),
                                                         std::log(latest_us));
            for (int i = 0; i < runs_per_worker; ++i) {
                TempDir board;
                fs::copy(template_board.path, board.path,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
                pid_t pid = start_upload_check(board.path, job.job_switch);
                std::this_thread::sleep_for(
                    std::chrono::microseconds(static_cast<long>(std::exp(scale(random)))));
                kill(pid, SIGKILL);
                int status = 0;
                waitpid(pid, &status, 0);
                if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
                Snapshot now = tree_snapshot<std::string>(board.path);
                std::string fault = damage_of(now, outcomes);
                {
                    std::lock_guard lock(faults_mutex);
                    const std::string& list = now[uploads_list];
                    for (std::size_t k = 0; k < outcomes.lists.size(); ++k)
                        if (outcomes.lists[k] == list) ++lists_seen[k];
                    if (now[job.record_file] == outcomes.after.at(job.record_file)) ++written_seen;
                }
                if (!fault.empty()) {
                    std::lock_guard lock(faults_mutex);
                    faults.push_back(fault);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::map<std::string, int> counted;
    for (const std::string& fault : faults) ++counted[fault];
    for (const auto& [fault, times] : counted) ADD_FAILURE() << fault << " (" << times << " times)";
    EXPECT_GE(kills.load(), least_kills) << "kills made while the door ran";
    std::printf("kills survived: %d of %d made; the record written back before %d; lists left:",
                kills.load() - static_cast<int>(faults.size()), kills.load(), written_seen);
    for (const auto& [k, times] : lists_seen) std::printf(" %zu refused: %d", k, times);
    std::printf("\n");
    // The kills reached into the refusals, not only before or after them.
    EXPECT_GE(lists_seen.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(UploadCheck, CrashSafety,
                         ::testing::Values(KilledJob{"U", "EXITINFO.BBS"},
                                           KilledJob{"A",
                                                     fs::path("drive_c") / "RA" / "USERS.BBS"}),
                         [](const ::testing::TestParamInfo<KilledJob>& each) {
                             return std::string(each.param.job_switch[0] == 'U' ? "DuringTheCall"
                                                                                : "AfterTheCall");
                         });
