#include "bench/area_tree.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* extensions[] = {"ZIP", "LZH", "ARJ", "ARC"};
constexpr std::uint16_t area_level = 10;

}  // namespace

std::filesystem::path bench_area_dir(const std::filesystem::path& board, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "A%03d", n);
    return board / "drive_c" / "FILES" / name;
}

// One pass over the areas, files first, then the list that names them.
std::vector<FileAreaFields> write_bench_areas(const std::filesystem::path& board, int area_count,
                                              int files_per_area, bool with_lists) {
    std::vector<FileAreaFields> areas;
    for (int n = 0; n < area_count; ++n) {
        const std::filesystem::path dir = bench_area_dir(board, n);
        std::filesystem::create_directories(dir);
        std::string list;
        for (int i = 0; i < files_per_area; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "F%03d%04d.%s", n, i, extensions[i % 4]);
            write_text(dir / name, "x");
            if (with_lists) list += std::string(name) + "  a file of the benchmark's board\r\n";
        }
        if (with_lists) write_text(dir / "files.bbs", list);
        char dos_dir[32];
        std::snprintf(dos_dir, sizeof dos_dir, "C:\\FILES\\A%03d", n);
        areas.push_back({dos_dir, "", area_level});
    }
    return areas;
}
