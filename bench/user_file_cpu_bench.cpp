// CPU time and memory of whole passes over large user files, each against `cat` reading the same
// file in the same run: the comparison job of the real door at 10,000,000 users, the door's peak
// memory at every size, and the after-call search and write-back at 1,000,000 users with the
// caller's record last (--users N and --lookup-users N for other sizes).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bbsfiles/user_files.h"
#include "bench/measured_run.h"
#include "bench/summary_line.h"
#include "door/call_state.h"
#include "tools/board_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int runs = 5;                        // each CPU figure is the least of this many
constexpr int door_runs = 3;                   // of the real door, which pauses 5 s at its end
constexpr double comparison_goal_ratio = 2.0;  // the door's comparison against cat
constexpr double search_goal_ratio = 2.0;      // search and write-back against cat
constexpr double memory_goal_mb = 8.0;         // the door's peak resident memory
constexpr std::size_t records_per_write = 10000;
constexpr long default_comparison_users = 10'000'000;
constexpr long default_lookup_users = 1'000'000;
// The whole door's comparison is judged from this size up; on fewer users its start outweighs
// the work.
constexpr long comparison_goal_users = 1'000'000;

// What a child cost: CPU seconds, user and system, and its peak resident memory.
struct Cost {
    double cpu_seconds = 0;
    double peak_mb = 0;
};

// A board directory like the sample board: CONFIG.RA, EXITINFO.BBS, LIMITS.CTL, the link C:
// and C:\RA\USERS.BBS of the given number of users, the caller's record last.
fs::path make_board(const fs::path& dir, std::size_t records) {
    fs::create_directories(dir / "drive_c" / "RA");
    fs::create_directory_symlink("drive_c", dir / "C:");
    BoardConfig config;
    config.sys_path = "C:\\RA\\";
    UserFields caller = compared_user("Last Caller", 50, 120, 34, 2600, 58, 4100, 45);
    write_bytes(dir / "CONFIG.RA", config_ra(config));
    write_bytes(dir / "EXITINFO.BBS", exitinfo(caller));
    write_text(dir / "LIMITS.CTL", limits_ctl({{50, 60, {200, 500, 1000, 1500, 2000}, 10, 10}}));

    std::vector<UserFields> users;
    for (std::size_t i = 0; i < records_per_write; ++i) {
        users.push_back(compared_user(
            "User " + std::to_string(i), static_cast<std::uint16_t>(10 + 40 * (i % 3)),
            static_cast<std::uint16_t>(i * 37 % 5000), static_cast<std::uint16_t>(i * 11 % 300),
            static_cast<std::uint16_t>(i * 7919 % 60000), static_cast<std::uint16_t>(i * 13 % 900),
            static_cast<std::uint16_t>(i * 104729 % 65000),
            static_cast<std::uint16_t>(i * 3 % 700)));
    }
    const BoardBytes block = users_bbs(users);
    const fs::path path = dir / "drive_c" / "RA" / "USERS.BBS";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t done = 0; done + 1 < records; done += records_per_write) {
        const std::size_t take = std::min(records_per_write, records - 1 - done);
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(take * user_record_size));
    }
    const BoardBytes last = user_record(caller);
    out.write(reinterpret_cast<const char*>(last.data()),
              static_cast<std::streamsize>(last.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

// Runs a program in a directory with its input from the given bytes (through a pipe) and its
// output to /dev/null, and tells what it cost.
Cost run_child(const fs::path& dir, const std::vector<std::string>& argv,
               const std::string& input) {
    const pid_t pid = start_program(dir, argv, input, "/dev/null");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed");
    Cost cost;
    cost.cpu_seconds = cpu_seconds_of(usage);
    cost.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return cost;
}

// The least cost of several runs, by CPU time; the peak memory is the largest seen.
template <class Run>
Cost least_of_runs(Run&& run, int times = runs) {
    Cost least;
    for (int i = 0; i < times; ++i) {
        Cost each = run();
        if (i == 0 || each.cpu_seconds < least.cpu_seconds) least.cpu_seconds = each.cpu_seconds;
        least.peak_mb = std::max(least.peak_mb, each.peak_mb);
    }
    return least;
}

// `cat FILE > /dev/null`: the least CPU time any reader of the whole file spends.
Cost cat_cost(const fs::path& dir, const fs::path& users) {
    return least_of_runs([&] { return run_child(dir, {"cat", users.string()}, ""); });
}

// The comparison job of the real door, its two waits for a key answered at once.
Cost comparison_cost(const fs::path& dir) {
    return least_of_runs(
        [&] {
            return run_child(dir, {FILEWARDEN_PROGRAM, "S", "T30"}, "  ");
        },
        door_runs);
}

// This process's CPU time so far, in seconds.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The after-call job's work on the user file: the caller's record found by name, then locked,
// its counters read again and the five words written back, as a refusal does, with the file
// open for update throughout.
Cost search_and_write_back_cost(const fs::path& dir) {
    fs::current_path(dir);
    call.sys_path = "C:\\RA\\";
    return least_of_runs([&] {
        const double started = process_cpu_seconds();
        FileHandle users = open_user_file("rb+");
        std::optional<std::int64_t> record =
            users ? find_user_record(users.get(), "LAST CALLER") : std::nullopt;
        FileLock lock;
        if (!record || lock_user_record(users.get(), *record, lock) != 1 ||
            read_user_counters(users.get(), *record) != 1 ||
            write_user_counters(users.get(), *record) != 1)
            throw std::runtime_error("the caller's record was not found and written");
        users.reset();
        return Cost{process_cpu_seconds() - started, 0};
    });
}

// One line of figures against their goal.
void print_ratio(const char* what, double door, double reference, double goal) {
    const double ratio = reference > 0 ? door / reference : 0;
    std::printf("%-44s %9.1f ms %9.1f ms %6.2f (goal <= %.1f) %s\n", what, door * 1e3,
                reference * 1e3, ratio, goal,
                cpu_ratio_met(door, reference, goal) ? "meets the goal" : "MISSES the goal");
}

// A count as the figures show it: 10,000,000.
std::string with_commas(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const auto comparison_users =
        static_cast<std::size_t>(size_option(argc, argv, "--users", default_comparison_users));
    const auto lookup_users =
        static_cast<std::size_t>(size_option(argc, argv, "--lookup-users", default_lookup_users));
    std::random_device random;
    const fs::path top = fs::temp_directory_path() / ("filewarden-cpu-" + std::to_string(random()));
    try {
        std::printf(
            "Least CPU time of %d runs (%d of the door), against `cat USERS.BBS > /dev/null`:\n",
            runs, door_runs);
        std::printf("%-44s %12s %12s %6s\n", "", "door", "cat", "ratio");

        const std::string lookup_size = with_commas(lookup_users) + " users";
        const fs::path million = top / "lookup";
        const fs::path million_users = make_board(million, lookup_users);
        const double lookup_cpu = search_and_write_back_cost(million).cpu_seconds;
        const double lookup_cat_cpu = cat_cost(million, million_users).cpu_seconds;
        print_ratio(("search and write-back, " + lookup_size).c_str(), lookup_cpu, lookup_cat_cpu,
                    search_goal_ratio);
        summary_cpu_ratio("user lookup and write-back, caller last (" + lookup_size + ")",
                          lookup_cpu, "cat", lookup_cat_cpu, search_goal_ratio);

        const std::string comparison_size = with_commas(comparison_users) + " users";
        const fs::path ten_million = top / "comparison";
        const fs::path ten_million_users = make_board(ten_million, comparison_users);
        const Cost comparison = comparison_cost(ten_million);
        const double comparison_cat_cpu = cat_cost(ten_million, ten_million_users).cpu_seconds;
        print_ratio(("comparison job (S), " + comparison_size).c_str(), comparison.cpu_seconds,
                    comparison_cat_cpu, comparison_goal_ratio);
        summary_cpu_ratio("comparison job S, whole door (" + comparison_size + ")",
                          comparison.cpu_seconds, "cat", comparison_cat_cpu, comparison_goal_ratio,
                          comparison_users >= comparison_goal_users,
                          with_commas(comparison_goal_users) + " users");

        std::printf("\nPeak resident memory of the comparison job (goal < %.0f MB):\n",
                    memory_goal_mb);
        const fs::path thousand = top / "1000";
        make_board(thousand, 1000);
        for (auto [users, dir] :
             {std::pair{std::string("1,000 users"), thousand}, std::pair{lookup_size, million},
              std::pair{comparison_size, ten_million}}) {
            const double peak =
                dir == ten_million ? comparison.peak_mb
                                   : run_child(dir, {FILEWARDEN_PROGRAM, "S", "T30"}, "  ").peak_mb;
            std::printf("%18s %8.1f MB %s\n", users.c_str(), peak,
                        peak < memory_goal_mb ? "meets the goal" : "MISSES the goal");
            summary_memory("comparison job S (" + users + ")", peak, memory_goal_mb);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(top);
        return 1;
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(top);
    return 0;
}
