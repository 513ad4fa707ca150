// How much CPU time and memory the upload check spends reading a system log of 2,000,000
// lines (about 100 MB) whose watermark day begins 90% of the way in, with 50 uploads after
// it, against grep -c -F ' Upload ' on the same file (--log-lines N for another size). The board
// is written once into the directory given (or bench-upload-log-board beside the program) and
// kept for later runs of the same size.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/board_stamp.h"
#include "bench/measured_run.h"
#include "bench/summary_line.h"
#include "bench/upload_board.h"
#include "tools/board_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr long default_log_lines = 2'000'000;
constexpr int upload_count = 50;
constexpr int runs = 3;  // each side is measured this often; the least CPU time counts
constexpr double goal_cpu_ratio = 1.5;
constexpr long goal_log_lines = 100'000;  // the ratio is judged from this size up
constexpr long goal_peak_kb = 8 * 1024;

// A line of the log's first style on a day: 50 characters or so, like a board's.
std::string log_line(const char* day, long n, bool upload) {
    char line[128];
    long seconds = n % 86400;
    if (upload) {
        std::snprintf(line, sizeof line,
                      "> %s %02ld:%02ld:%02ld Upload [Zmodem] C:\\UP\\UP%03ld.TXT\r\n", day,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, n % 1000);
    } else {
        std::snprintf(line, sizeof line,
                      "> %s %02ld:%02ld:%02ld Caller %05ld read message area %ld\r\n", day,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, n % 99991, n % 40);
    }
    return line;
}

// The board: a caller, one area holding the uploads with their descriptions, and the log;
// the uploads earlier in the log than the watermark name files that do not exist.
void write_board(const fs::path& board, long log_lines) {
    const std::string stamp = std::to_string(log_lines) + " lines";
    if (!start_board(board, stamp, "a system log of " + stamp, {"RA", "UP"})) return;
    const long watermark_line = log_lines * 9 / 10;  // the first line of the watermark's day
    BoardConfig config;
    write_bytes(board / "CONFIG.RA", config_ra(config));
    write_bytes(board / "EXITINFO.BBS",
                exitinfo(compared_user("Bench Caller", 50, 10, 60, 900, 5, 500, 1)));
    write_bytes(board / "FILES.RA", files_ra({{"C:\\UP", "", 10}}));
    std::string list;
    for (int i = 0; i < upload_count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "UP%03d.TXT", 500 + i);
        write_text(board / "drive_c" / "UP" / name, "an upload");
        list += std::string(name) + "   an upload of the benchmark, well described\r\n";
    }
    write_text(board / "drive_c" / "UP" / "files.bbs", list);

    std::ofstream log(board / "drive_c" / "RA" / "RA.LOG", std::ios::binary);
    const long upload_every = (log_lines - watermark_line) / upload_count;
    int uploads_written = 0;
    for (long n = 0; n < log_lines; ++n) {
        bool after = n >= watermark_line;
        const char* day = after ? "19 Dec" : "18 Dec";
        // The watermark's day starts a second before 05:45 and runs on, eight lines a second;
        // the uploads come after the watermark's moment on a log of any size.
        long at =
            after ? 5 * 3600 + 44 * 60 + 59 + (n - watermark_line) / 8 : n * 86399 / watermark_line;
        bool upload = after && (n - watermark_line) % upload_every == upload_every / 2 &&
                      uploads_written < upload_count;
        if (!after && n % 1000 == 500) upload = true;  // before the watermark: never checked
        std::string line = log_line(day, at, upload);
        if (upload && after) {
            char path[64];
            std::snprintf(path, sizeof path, "UP%03d.TXT", 500 + uploads_written++);
            line = line.substr(0, line.rfind('\\') + 1) + path + "\r\n";
        }
        log << line;
    }
    log.close();
    mark_board_written(board, stamp);
}

// The door's upload check, from the same watermark each time.
Usage run_door(const fs::path& board) {
    reset_upload_watermark(board);
    return run_measured(board, {FILEWARDEN_PROGRAM, "U"});
}

}  // namespace

int main(int argc, char** argv) {
    const long log_lines = size_option(argc, argv, "--log-lines", default_log_lines);
    if (log_lines < 10000) {
        // Fewer lines put the first uploads after the watermark's day begins but before its moment.
        std::fprintf(stderr, "--log-lines takes at least 10000 lines\n");
        return 2;
    }
    const std::string dir = plain_argument(argc, argv);
    fs::path board =
        !dir.empty() ? fs::path(dir) : fs::path(argv[0]).parent_path() / "bench-upload-log-board";
    board = fs::weakly_canonical(fs::absolute(board));
    write_board(board, log_lines);

    const std::vector<std::string> grep = {"grep", "-c", "-F", " Upload ", "drive_c/RA/RA.LOG"};
    std::vector<Usage> grep_runs, door_runs;
    int taken = upload_count;  // the uploads accepted: the first run's count that fell short
    try {
        run_measured(board, grep);  // warms the page cache for both sides
        for (int i = 0; i < runs; ++i) {
            grep_runs.push_back(run_measured(board, grep));
            door_runs.push_back(run_door(board));
            if (taken == upload_count) taken = lines_of(board / "newupl.log");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 2;
    }
    const long peak_kb = peak_kb_of(door_runs);
    const double door_cpu = least_cpu(door_runs).cpu_seconds;
    const double grep_cpu = least_cpu(grep_runs).cpu_seconds;
    std::printf(
        "Upload check over a system log of %ld lines, %.0f MB, watermark 90%% in, %d uploads after "
        "it (least of %d runs):\n",
        log_lines, static_cast<double>(fs::file_size(board / "drive_c" / "RA" / "RA.LOG")) / 1e6,
        upload_count, runs);
    const bool judged = log_lines >= goal_log_lines;
    const bool ratio_met =
        report_ratio("the door's whole upload check against grep -c -F ' Upload '", door_cpu,
                     grep_cpu, goal_cpu_ratio) ||
        !judged;
    bool memory_met = report_memory(peak_kb, goal_peak_kb);
    std::printf("    uploads accepted   %8d    of %d: %s\n", taken, upload_count,
                taken == upload_count ? "all, every run" : "MISSING");
    const std::string size = " (" + std::to_string(log_lines) + " log lines)";
    summary_cpu_ratio("upload check's log scan" + size, door_cpu, "grep -c -F", grep_cpu,
                      goal_cpu_ratio, judged, std::to_string(goal_log_lines) + " log lines");
    summary_memory("upload check, log scan" + size, static_cast<double>(peak_kb) / 1024,
                   static_cast<double>(goal_peak_kb) / 1024);
    summary_line("uploads accepted after the watermark" + size, std::to_string(taken), "-", "-",
                 std::to_string(upload_count), taken == upload_count);
    return ratio_met && memory_met && taken == upload_count ? 0 : 1;
}
