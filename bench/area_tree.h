// The file areas of the benchmarks' large boards: areas of many small files under C:\FILES.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/board_writer.h"

// The directory of area n on disk, C:\FILES\Annn under the board's drive link.
std::filesystem::path bench_area_dir(const std::filesystem::path& board, int n);

// Writes the areas' files (Fnnniiii.ZIP, .LZH, .ARJ, .ARC), and each area's files.bbs when
// asked; the areas' records for FILES.RA, every one open to level 10.
std::vector<FileAreaFields> write_bench_areas(const std::filesystem::path& board, int area_count,
                                              int files_per_area, bool with_lists);
