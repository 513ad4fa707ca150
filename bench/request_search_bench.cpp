// How much CPU time and memory the door spends on a file request of 10 wildcard names over
// 200 areas of 2,000 files each, against find with the same patterns over the areas' tree and
// against the floor of such a search, each area's directory read once and its names matched
// against the patterns (--areas N and --files-per-area N for other sizes, at least 200 areas: two
// of the files requested lie in areas 150 and 199). The board is written once into the directory
// given (or bench-request-board beside the program) and kept for later runs of the same sizes.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/area_tree.h"
#include "bench/board_stamp.h"
#include "bench/measured_run.h"
#include "bench/summary_line.h"
#include "tools/board_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr long default_area_count = 200;
constexpr long default_files_per_area = 2000;
constexpr double goal_cpu_ratio = 2.0;        // the door at most twice find's CPU time
constexpr double goal_floor_cpu_ratio = 1.3;  // and at most 1.3 times the floor's
constexpr long goal_peak_kb = 8 * 1024;       // the door's peak memory under 8 MB
// The ratios are judged from areas of this many files up; on smaller ones the door's start
// outweighs the work.
constexpr int goal_files_per_area = 200;

// The caller's line: ten wildcard names. Two files of the tree match (README.TXT in area 150,
// GAME.EXE in area 199), so the request takes them and every name is looked for in every area.
constexpr const char* request_line =
    "*.TXT G*.EXE Q*.* X?.* *.GIF Z*.ZIP W??.* *.DOC V*.ARJ Y*.LZH";
// The same patterns as find's -iname globs.
const std::vector<std::string> find_globs = {"*.TXT",  "G*.EXE", "Q*",    "X?.*",   "*.GIF",
                                             "Z*.ZIP", "W??.*",  "*.DOC", "V*.ARJ", "Y*.LZH"};

// Writes the board: the BBS's files for a caller of level 50, FILES.RA with 200 areas and
// each area's 2,000 files; a stamp marks a board written whole.
void write_board(const fs::path& board, int area_count, int files_per_area) {
    const std::string stamp =
        std::to_string(area_count) + " areas of " + std::to_string(files_per_area) + " files";
    if (!start_board(board, stamp, "the board of " + stamp, {"DL"})) return;
    BoardConfig config;
    config.idle_timeout = 120;
    write_bytes(board / "CONFIG.RA", config_ra(config));
    UserFields caller = compared_user("Bench Caller", 50, 10, 5, 500, 5, 500, 1);
    write_bytes(board / "EXITINFO.BBS", exitinfo(caller));
    write_text(board / "LIMITS.CTL", limits_ctl({{50, 60, {2000, 2000, 2000, 2000, 2000}, 0, 0}}));
    std::vector<FileAreaFields> areas = write_bench_areas(board, area_count, files_per_area, false);
    write_text(bench_area_dir(board, 150) / "README.TXT", "read me");
    write_text(bench_area_dir(board, 199) / "GAME.EXE", "game");
    write_bytes(board / "FILES.RA", files_ra(areas));
    mark_board_written(board, stamp);
}

// find over the areas' tree, every file name tested against each glob.
Usage run_find(const fs::path& board) {
    std::vector<std::string> args = {"find", "drive_c/FILES", "("};
    for (std::size_t i = 0; i < find_globs.size(); ++i) {
        if (i > 0) args.push_back("-o");
        args.push_back("-iname");
        args.push_back(find_globs[i]);
    }
    args.push_back(")");
    return run_measured(board, args, "");
}

// The door's batch request of the ten names, typed on the local keyboard; the two files it
// takes are copied into C:\DL on the way out.
Usage run_door(const fs::path& board) {
    fs::remove(board / "drive_c" / "DL" / "README.TXT");
    fs::remove(board / "drive_c" / "DL" / "GAME.EXE");
    std::string keys = std::string("2") + request_line + "\r";
    return run_measured(board, {FILEWARDEN_PROGRAM, "DC:\\DL", "FA1", "T30"}, keys);
}

}  // namespace

int main(int argc, char** argv) {
    const auto area_count =
        static_cast<int>(size_option(argc, argv, "--areas", default_area_count));
    const auto files_per_area =
        static_cast<int>(size_option(argc, argv, "--files-per-area", default_files_per_area));
    if (area_count < 200 || area_count > 999 || files_per_area > most_files_per_area) {
        std::fprintf(stderr, "the request's board takes 200 to 999 areas of up to %d files\n",
                     most_files_per_area);
        return 2;
    }
    const std::string dir = plain_argument(argc, argv);
    fs::path board =
        !dir.empty() ? fs::path(dir) : fs::path(argv[0]).parent_path() / "bench-request-board";
    board = fs::weakly_canonical(fs::absolute(board));
    write_board(board, area_count, files_per_area);

    std::vector<std::string> floor = {FLOOR_PROGRAM, "drive_c/FILES"};
    for (std::string_view rest = request_line; !rest.empty();) {
        const std::size_t space = std::min(rest.find(' '), rest.size());
        floor.emplace_back(rest.substr(0, space));
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    const int runs = runs_over_areas(area_count, files_per_area);
    std::vector<Usage> find_runs, floor_runs, door_runs;
    bool copied = true;  // by every run of the door
    try {
        run_find(board);  // the first pass warms the caches for both sides
        for (int i = 0; i < runs; ++i) {
            find_runs.push_back(run_find(board));
            floor_runs.push_back(run_measured(board, floor));
            door_runs.push_back(run_door(board));
            copied = copied && fs::exists(board / "drive_c" / "DL" / "README.TXT") &&
                     fs::exists(board / "drive_c" / "DL" / "GAME.EXE");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 2;
    }
    const long peak_kb = peak_kb_of(door_runs);
    const double find_cpu = least_cpu(find_runs).cpu_seconds;
    const double floor_cpu = least_cpu(floor_runs).cpu_seconds;
    const double door_cpu = least_cpu(door_runs).cpu_seconds;

    std::printf("File request of 10 wildcard names over %d areas of %d files (least of %d runs):\n",
                area_count, files_per_area, runs);
    const bool judged = files_per_area >= goal_files_per_area;
    const bool ratio_met = report_ratio(
                               "the door's whole call (entry, search, batch, exit) against find "
                               "-iname over the areas' "
                               "tree",
                               door_cpu, find_cpu, goal_cpu_ratio) ||
                           !judged;
    const bool floor_met =
        report_ratio("the door's whole call against each area's directory read once, names matched",
                     door_cpu, floor_cpu, goal_floor_cpu_ratio) ||
        !judged;
    const bool memory_met = report_memory(peak_kb, goal_peak_kb);
    std::printf("    files copied       %s\n",
                copied ? "README.TXT and GAME.EXE, as requested, by every run" : "MISSING");
    const std::string size = " (10 wildcard names, " + std::to_string(area_count) + " areas x " +
                             std::to_string(files_per_area) + " files)";
    const std::string set_for = "200 x 200 files";
    summary_cpu_ratio("file request" + size, door_cpu, "find -iname", find_cpu, goal_cpu_ratio,
                      judged, set_for);
    summary_cpu_ratio("file request against the directory-read floor" + size, door_cpu, "floor",
                      floor_cpu, goal_floor_cpu_ratio, judged, set_for);
    summary_memory("file request" + size, static_cast<double>(peak_kb) / 1024,
                   static_cast<double>(goal_peak_kb) / 1024);
    summary_line("files copied by the request" + size, copied ? "2" : "missing", "-", "-", "2",
                 copied);
    return ratio_met && floor_met && memory_met && copied ? 0 : 1;
}
