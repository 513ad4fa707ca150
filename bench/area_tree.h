// The file areas of the benchmarks' large boards: areas of many small files under C:\FILES.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/board_writer.h"

constexpr int most_files_per_area = 59999;
// What files.bbs says of every file the board was written with.
constexpr const char* bench_file_description = "a file of the benchmark's board";

// The name of file i of area n, a DOS name unique on the board; i up to most_files_per_area.
std::string bench_file_name(int n, int i);

// The directory of area n on disk, C:\FILES\Annn under the board's drive link.
std::filesystem::path bench_area_dir(const std::filesystem::path& board, int n);

// Writes the areas' files (Fnnniiii.ZIP, .LZH, .ARJ, .ARC), and each area's files.bbs when
// asked; the areas' records for FILES.RA, every one open to level 10.
std::vector<FileAreaFields> write_bench_areas(const std::filesystem::path& board, int area_count,
                                              int files_per_area, bool with_lists);

// How often each side of a search over the areas is measured, the least CPU time counting: a
// board of fewer than 100,000 files takes a few milliseconds a run, where the machine's other
// work moves the least of five most, so it is measured fifteen times.
inline int runs_over_areas(int area_count, int files_per_area) {
    return static_cast<long>(area_count) * files_per_area < 100000 ? 15 : 5;
}
