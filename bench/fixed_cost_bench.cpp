// The door's fixed cost: the CPU time it spends on a run with nothing to do, against `true`,
// the least any program the kernel starts spends, measured the same way in the same run.
// --version at most 1.3 times true's CPU time; the comparison on a board of 12 users, the
// after-call job for the operator's own call (nothing to check) and the upload check over an
// empty log each at most 1.5 ms of CPU above true's; the door's peak memory for each.
//
//   bench_fixed_cost [--rounds N]
//
// The comparison and the upload check pause 5 s at their end, so the runs are not waited for
// one by one: a round starts true, the door's --version and its three jobs one after another at
// a fixed gap, each job in a board of its own, while the earlier runs sleep in their pauses;
// each figure is the least CPU time of its runs. The boards are written under the temporary
// directory and removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/measured_run.h"
#include "bench/summary_line.h"
#include "bench/upload_board.h"
#include "tools/board_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr long default_rounds = 100;
constexpr long one_by_one_rounds_factor = 3;  // true and --version take no time: run them more
constexpr auto start_gap = std::chrono::milliseconds(3);  // between two starts
constexpr double goal_version_ratio = 1.3;                // --version against true
constexpr double goal_above_true_ms = 1.5;                // a job with nothing to do
constexpr double goal_peak_mb = 8.0;
constexpr const char* sysop_name = "Bench Sysop";

// One program the bench starts every round: what it is called in the table, how it is run, the
// keys it is given, and the board it runs on (none: an empty directory).
struct Program {
    std::string what;
    std::vector<std::string> args;
    std::string keys;
    void (*write_board)(const fs::path&) = nullptr;
    bool (*did_its_work)(const fs::path&) = nullptr;
};

// What each run of a program cost: CPU seconds (user and system) and peak memory.
struct Runs {
    std::vector<double> cpu_seconds;
    long peak_kb = 0;
    int failed = 0;  // runs that did not end with exit status 0, or did not do their work
};

// The files every job reads: CONFIG.RA, EXITINFO.BBS for a caller of level 50, LIMITS.CTL,
// and drive C: holding the BBS's directory with USERS.BBS of 12 users, the caller among them.
void write_common_board(const fs::path& board) {
    fs::create_directories(board / "drive_c" / "RA");
    fs::create_directory_symlink("drive_c", board / "C:");
    BoardConfig config;
    config.sysop_name = sysop_name;
    write_bytes(board / "CONFIG.RA", config_ra(config));
    const UserFields caller = compared_user("Bench Caller", 50, 120, 34, 2600, 58, 4100, 45);
    write_bytes(board / "EXITINFO.BBS", exitinfo(caller));
    write_text(board / "LIMITS.CTL", limits_ctl({{50, 60, {200, 500, 1000, 1500, 2000}, 0, 0}}));
    std::vector<UserFields> users = {compared_user(sysop_name, 100, 400, 85, 6500, 116, 9800, 180),
                                     caller};
    for (std::uint16_t i = 0; users.size() < 12; ++i) {
        users.push_back(compared_user("User " + std::to_string(i), 10, i, i, i, i, i, i));
    }
    write_bytes(board / "drive_c" / "RA" / "USERS.BBS", users_bbs(users));
}

// The comparison's board is the common one.
void write_comparison_board(const fs::path& board) {
    write_common_board(board);
}

// The operator called last; the system log holds that call.
void write_after_call_board(const fs::path& board) {
    write_common_board(board);
    write_bytes(board / "LASTCALL.BBS", lastcall_bbs({{"Bench Caller", 2400}, {sysop_name, 0}}));
    write_text(board / "drive_c" / "RA" / "RA.LOG",
               std::string("> 19 Dec 05:50:01 ") + sysop_name + " logged on at 0 bps\r\n" +
                   "> 19 Dec 05:58:40 " + sysop_name + " logged off\r\n");
    reset_upload_watermark(board);
}

// One file area, and a system log without a line.
void write_empty_log_board(const fs::path& board) {
    write_common_board(board);
    fs::create_directories(board / "drive_c" / "UP");
    write_bytes(board / "FILES.RA", files_ra({{"C:\\UP", "", 10}}));
    write_text(board / "drive_c" / "RA" / "RA.LOG", "");
    reset_upload_watermark(board);
}

// The whole of a file; empty when it is missing.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The comparison drew its table: its heading is on the local screen.
bool compared(const fs::path& board) {
    return file_text(board / "screen.out").find("All categories") != std::string::npos;
}

// The upload scan ran: it moved the watermark on from the one the board was written with.
bool moved_watermark(const fs::path& board) {
    const std::string held = file_text(board / "RA-UDUP.DAT");
    return !held.empty() && held.rfind(bench_watermark_text, 0) != 0;
}

// Starts a program in a directory, its keys through a pipe and its screen into screen.out
// there; does not wait.
pid_t start(const fs::path& dir, const std::vector<std::string>& args, const std::string& keys) {
    return start_program(dir, args, keys, (dir / "screen.out").string());
}

// The CPU time and peak memory of a run that was waited for; false when it failed.
bool add_run(Runs& runs, int status, const rusage& used, bool did_its_work) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !did_its_work) {
        ++runs.failed;
        return false;
    }
    runs.cpu_seconds.push_back(cpu_seconds_of(used));
    runs.peak_kb = std::max(runs.peak_kb, used.ru_maxrss);
    return true;
}

// Runs the programs in turn, each waited for before the next starts, in an empty directory.
std::vector<Runs> run_one_by_one(const std::vector<Program>& programs, long rounds,
                                 const fs::path& dir) {
    std::vector<Runs> runs(programs.size());
    for (long r = 0; r < rounds; ++r) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const pid_t pid = start(dir, programs[p].args, programs[p].keys);
            int status = 0;
            rusage used{};
            if (wait4(pid, &status, 0, &used) != pid) throw std::runtime_error("lost a run");
            add_run(runs[p], status, used, true);
        }
    }
    return runs;
}

// Starts the programs in turn at the gap without waiting, each run in a board of its own (two
// jobs in one node directory would refuse each other), then waits for them all.
std::vector<Runs> run_side_by_side(const std::vector<Program>& programs, long rounds,
                                   const fs::path& top) {
    std::vector<std::vector<fs::path>> dirs(programs.size());
    for (std::size_t p = 0; p < programs.size(); ++p) {
        for (long r = 0; r < rounds; ++r) {
            const fs::path dir = top / (std::to_string(p) + "-" + std::to_string(r));
            fs::create_directories(dir);
            if (programs[p].write_board != nullptr) programs[p].write_board(dir);
            dirs[p].push_back(dir);
        }
    }
    // Each run's program and board by its process, until it is waited for.
    std::map<pid_t, std::pair<std::size_t, fs::path>> running;
    for (long r = 0; r < rounds; ++r) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const fs::path& dir = dirs[p][static_cast<std::size_t>(r)];
            running[start(dir, programs[p].args, programs[p].keys)] = {p, dir};
            std::this_thread::sleep_for(start_gap);
        }
    }
    std::vector<Runs> runs(programs.size());
    while (!running.empty()) {
        int status = 0;
        rusage used{};
        const pid_t pid = wait4(-1, &status, 0, &used);
        if (pid < 0) throw std::runtime_error("lost a run");
        const auto [p, dir] = running.at(pid);
        running.erase(pid);
        const Program& program = programs[p];
        add_run(runs[p], status, used,
                program.did_its_work == nullptr || program.did_its_work(dir));
    }
    return runs;
}

// The program's path along PATH, so that no run spends its time looking for it.
std::string on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    throw std::runtime_error(name + " is not on PATH");
}

// The least of a program's CPU times, in milliseconds; throws when a run failed.
double least_ms(const Runs& runs, const std::string& what) {
    if (runs.failed > 0 || runs.cpu_seconds.empty()) {
        throw std::runtime_error(std::to_string(runs.failed) + " runs of " + what +
                                 " failed or did not do their work");
    }
    return *std::min_element(runs.cpu_seconds.begin(), runs.cpu_seconds.end()) * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = size_option(argc, argv, "--rounds", default_rounds);
    std::random_device random;
    const fs::path top =
        fs::temp_directory_path() / ("filewarden-fixed-cost-" + std::to_string(random()));
    double true_ms = 0, version_ms = 0, side_true_ms = 0;
    long version_peak_kb = 0;
    std::vector<double> job_ms;
    std::vector<long> job_peak_kb;
    std::vector<Program> jobs;
    try {
        const std::string true_program = on_path("true");
        // --version waits for nothing: it and true are each run alone, one after the other.
        const std::vector<Program> quick = {
            {"true", {true_program}, "", nullptr, nullptr},
            {"--version", {FILEWARDEN_PROGRAM, "--version"}, "", nullptr, nullptr},
        };
        fs::create_directories(top / "empty");
        const std::vector<Runs> quick_runs =
            run_one_by_one(quick, rounds * one_by_one_rounds_factor, top / "empty");
        true_ms = least_ms(quick_runs[0], "true");
        version_ms = least_ms(quick_runs[1], "--version");
        version_peak_kb = quick_runs[1].peak_kb;

        jobs = {
            {"true", {true_program}, "", nullptr, nullptr},
            {"comparison job S (12 users)",
             {FILEWARDEN_PROGRAM, "S", "T30"},
             "  ",
             write_comparison_board,
             compared},
            {"after-call job A (the operator's own call)",
             {FILEWARDEN_PROGRAM, "A"},
             "",
             write_after_call_board,
             moved_watermark},
            {"upload check U (an empty system log)",
             {FILEWARDEN_PROGRAM, "U"},
             "",
             write_empty_log_board,
             moved_watermark},
        };
        const std::vector<Runs> job_runs = run_side_by_side(jobs, rounds, top / "boards");
        side_true_ms = least_ms(job_runs[0], "true");
        for (std::size_t j = 1; j < jobs.size(); ++j) {
            job_ms.push_back(least_ms(job_runs[j], jobs[j].what));
            job_peak_kb.push_back(job_runs[j].peak_kb);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        fs::remove_all(top);
        return 2;
    }
    fs::remove_all(top);

    std::printf("The door's fixed cost, least CPU time of %ld runs each:\n", rounds);
    std::printf("  run one after another, %ld times each:\n", rounds * one_by_one_rounds_factor);
    std::printf("  %-44s %8.2f ms\n", "true", true_ms);
    const bool version_met = cpu_ratio_met(version_ms, true_ms, goal_version_ratio);
    std::printf("  %-44s %8.2f ms %6ld KB  %.2f times true (goal at most %.1f)\n", "--version",
                version_ms, version_peak_kb, version_ms / true_ms, goal_version_ratio);
    summary_line("fixed cost: --version", figure_text(version_ms, "%.2f", " ms"),
                 "true " + figure_text(true_ms, "%.2f", " ms"),
                 figure_text(version_ms / true_ms, "%.2f"),
                 figure_text(goal_version_ratio, "<= %.1f"), version_met);
    std::printf("  started %lld ms apart, each job in a board of its own, %ld times each:\n",
                static_cast<long long>(start_gap.count()), rounds);
    std::printf("  %-44s %8.2f ms\n", "true", side_true_ms);
    bool met = version_met;
    for (std::size_t j = 0; j < job_ms.size(); ++j) {
        const std::string& what = jobs[j + 1].what;
        const double above_ms = job_ms[j] - side_true_ms;
        const bool job_met = above_ms <= goal_above_true_ms;
        std::printf("  %-44s %8.2f ms %6ld KB  %+.2f ms above true (goal at most %+.1f)\n",
                    what.c_str(), job_ms[j], job_peak_kb[j], above_ms, goal_above_true_ms);
        summary_line("fixed cost: " + what, figure_text(job_ms[j], "%.2f", " ms"),
                     "true " + figure_text(side_true_ms, "%.2f", " ms"),
                     figure_text(above_ms, "%+.2f", " ms"),
                     figure_text(goal_above_true_ms, "<= true %+.1f", " ms"), job_met);
        met = job_met && met;
    }
    met = summary_memory("fixed cost, --version", static_cast<double>(version_peak_kb) / 1024,
                         goal_peak_mb) &&
          met;
    for (std::size_t j = 0; j < job_ms.size(); ++j) {
        met = summary_memory("fixed cost, " + jobs[j + 1].what,
                             static_cast<double>(job_peak_kb[j]) / 1024, goal_peak_mb) &&
              met;
    }
    return met ? 0 : 1;
}
