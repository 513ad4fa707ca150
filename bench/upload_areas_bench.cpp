// How much CPU time and memory the upload check spends on 20 uploads checked against 200
// areas of 2,000 files each (5 of them found again in the last area, 3 with too short a
// description, 12 accepted), against one find over the areas' tree and against the floor of
// such a search, each area's directory read once and its names matched against the uploads'
// (--areas N and --files-per-area N for other sizes). The board is written once into the directory
// given (or bench-upload-areas-board beside the program) and kept for runs of the same sizes; its
// uploads are put back before every run.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/area_tree.h"
#include "bench/board_stamp.h"
#include "bench/measured_run.h"
#include "bench/summary_line.h"
#include "bench/upload_board.h"
#include "tools/board_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr long default_area_count = 200;
constexpr long default_files_per_area = 2000;
constexpr double goal_cpu_ratio = 2.0;        // against find
constexpr double goal_floor_cpu_ratio = 1.5;  // against the floor
// The ratios are judged from boards of this many areas and files an area up; on smaller ones the
// door's start outweighs the work.
constexpr int goal_areas = 200;
constexpr int goal_files_per_area = 200;
constexpr long goal_peak_kb = 8 * 1024;
// Above a million files on the board the checks keep a fingerprint of 4 bytes a file for the
// whole pass, which is what lets them read each area once however many uploads there are: at
// 200 areas of 20,000 files the goal is 24 MB, 4 MB and 5 bytes a file.
constexpr long fingerprinted_files = 1000000;
constexpr long goal_peak_kb_fingerprinted = 24 * 1024;

struct BenchUpload {
    std::string name;
    bool short_description;
};

// Twenty uploads: NEWnn accepted, DUPnn also in the last area, SHORTn badly described.
std::vector<BenchUpload> bench_uploads() {
    std::vector<BenchUpload> uploads;
    char name[16];
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(name, sizeof name, "NEW%02d.TXT", i);
        uploads.push_back({name, false});
    }
    for (int i = 1; i <= 5; ++i) {
        std::snprintf(name, sizeof name, "DUP%02d.TXT", i);
        uploads.push_back({name, false});
    }
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof name, "SHORT%d.TXT", i);
        uploads.push_back({name, true});
    }
    return uploads;
}

// The areas, their files and lists, the caller and the system log.
void write_board(const fs::path& board, int area_count, int files_per_area) {
    const std::string stamp =
        std::to_string(area_count) + " areas of " + std::to_string(files_per_area) + " files";
    if (!start_board(board, stamp, "the board of " + stamp, {"RA"})) return;
    write_bytes(board / "CONFIG.RA", config_ra(BoardConfig{}));
    write_bytes(board / "EXITINFO.BBS",
                exitinfo(compared_user("Bench Caller", 50, 10, 60, 900, 5, 500, 1)));
    std::vector<FileAreaFields> areas = write_bench_areas(board, area_count, files_per_area, true);
    // The duplicates' twins in the last area, which only the duplicate search finds.
    for (int i = 1; i <= 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DUP%02d.ZIP", i);
        write_text(bench_area_dir(board, area_count - 1) / name, "x");
    }
    write_bytes(board / "FILES.RA", files_ra(areas));
    std::string log;
    for (const BenchUpload& upload : bench_uploads()) {
        log += "> 19 Dec 06:00:00 Upload [Zmodem] C:\\FILES\\A000\\" + upload.name + "\r\n";
    }
    write_text(board / "drive_c" / "RA" / "RA.LOG", log);
    mark_board_written(board, stamp);
}

// The uploads and the uploads area's list as they were before any check, and the watermark.
void put_uploads_back(const fs::path& board) {
    const fs::path dir = bench_area_dir(board, 0);
    std::ifstream original(dir / "files.bbs");
    std::string list;
    for (std::string line; std::getline(original, line);) {
        if (line.find(bench_file_description) != std::string::npos) list += line + "\n";
    }
    original.close();
    for (const BenchUpload& upload : bench_uploads()) {
        write_text(dir / upload.name, "an upload");
        list +=
            upload.name + (upload.short_description ? " Short\r\n" : "  well described upload\r\n");
    }
    write_text(dir / "files.bbs", list);
    reset_upload_watermark(board);
    fs::remove(board / "radupli.log");
}

}  // namespace

int main(int argc, char** argv) {
    const auto area_count =
        static_cast<int>(size_option(argc, argv, "--areas", default_area_count));
    const auto files_per_area =
        static_cast<int>(size_option(argc, argv, "--files-per-area", default_files_per_area));
    if (area_count > 999 || files_per_area > most_files_per_area) {
        std::fprintf(stderr, "the board's file names take up to 999 areas of up to %d files\n",
                     most_files_per_area);
        return 2;
    }
    const std::string dir = plain_argument(argc, argv);
    fs::path board =
        !dir.empty() ? fs::path(dir) : fs::path(argv[0]).parent_path() / "bench-upload-areas-board";
    board = fs::weakly_canonical(fs::absolute(board));
    write_board(board, area_count, files_per_area);

    const std::vector<std::string> find = {"find", "drive_c/FILES"};
    // The duplicate search's patterns: every upload's base name with any extension.
    std::vector<std::string> floor = {FLOOR_PROGRAM, "drive_c/FILES"};
    for (const BenchUpload& upload : bench_uploads()) {
        floor.push_back(upload.name.substr(0, upload.name.find('.')) + ".*");
    }
    const int runs = runs_over_areas(area_count, files_per_area);
    std::vector<Usage> find_runs, floor_runs, door_runs;
    // Each run's counts: the last run's, or the first run's that differed from the expected.
    int accepted = 0, refused = 0;
    bool outcome = true;
    try {
        run_measured(board, find);  // warms the caches for both sides
        for (int i = 0; i < runs; ++i) {
            find_runs.push_back(run_measured(board, find));
            floor_runs.push_back(run_measured(board, floor));
            put_uploads_back(board);
            // The uploads area was just written: let its stamps age as a board's would.
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            door_runs.push_back(run_measured(board, {FILEWARDEN_PROGRAM, "U"}));
            if (!outcome) continue;
            accepted = lines_of(board / "newupl.log");
            refused = lines_of(board / "radupli.log");
            outcome = accepted == 12 && refused == 8;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 2;
    }
    const long peak_kb = peak_kb_of(door_runs);
    const double door_cpu = least_cpu(door_runs).cpu_seconds;
    const double find_cpu = least_cpu(find_runs).cpu_seconds;
    const double floor_cpu = least_cpu(floor_runs).cpu_seconds;
    std::printf("Upload check of 20 uploads against %d areas of %d files (least of %d runs):\n",
                area_count, files_per_area, runs);
    const bool judged = area_count >= goal_areas && files_per_area >= goal_files_per_area;
    const bool ratio_met =
        report_ratio("the door's whole upload check against one find over the areas' tree",
                     door_cpu, find_cpu, goal_cpu_ratio) ||
        !judged;
    const bool floor_met =
        report_ratio(
            "the door's whole upload check against each area's directory read once, names matched",
            door_cpu, floor_cpu, goal_floor_cpu_ratio) ||
        !judged;
    const long memory_goal_kb = static_cast<long>(area_count) * files_per_area > fingerprinted_files
                                    ? goal_peak_kb_fingerprinted
                                    : goal_peak_kb;
    bool memory_met = report_memory(peak_kb, memory_goal_kb);
    std::printf("    uploads            %8d accepted, %d refused: %s\n", accepted, refused,
                outcome ? "as expected, every run" : "WRONG");
    const std::string size = " (20 uploads, " + std::to_string(area_count) + " areas x " +
                             std::to_string(files_per_area) + " files)";
    const std::string set_for = "200 x 200 files";
    summary_cpu_ratio("upload checks" + size, door_cpu, "find", find_cpu, goal_cpu_ratio, judged,
                      set_for);
    summary_cpu_ratio("upload checks against the directory-read floor" + size, door_cpu, "floor",
                      floor_cpu, goal_floor_cpu_ratio, judged, set_for);
    summary_memory("upload checks" + size, static_cast<double>(peak_kb) / 1024,
                   static_cast<double>(memory_goal_kb) / 1024);
    summary_line("uploads accepted / refused" + size,
                 std::to_string(accepted) + " / " + std::to_string(refused), "-", "-", "12 / 8",
                 outcome);
    return ratio_met && floor_met && memory_met && outcome ? 0 : 1;
}
