#include "bench/area_tree.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* extensions[] = {"ZIP", "LZH", "ARJ", "ARC"};
constexpr std::uint16_t area_level = 10;
// The first letter of a file's name, one for each ten thousand files of an area; none of them
// begins a name that the benchmarks look for.
constexpr char name_letters[most_files_per_area / 10000 + 2] = "FHJKLM";

}  // namespace

// The name of file i of area n: Fnnniiii for the first ten thousand, then Hnnniiii and so on,
// each a DOS name of eight characters and an archive's extension.
std::string bench_file_name(int n, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%03d%04d.%s", name_letters[i / 10000], n, i % 10000,
                  extensions[i % 4]);
    return name;
}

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
            const std::string name = bench_file_name(n, i);
            // Empty: no search reads a file's bytes, and 4,000,000 files of one byte each would
            // take 16 GB of the disk's blocks.
            write_text(dir / name, "");
            if (with_lists) list += name + "  " + bench_file_description + "\r\n";
        }
        if (with_lists) write_text(dir / "files.bbs", list);
        char dos_dir[32];
        std::snprintf(dos_dir, sizeof dos_dir, "C:\\FILES\\A%03d", n);
        areas.push_back({dos_dir, "", area_level});
    }
    return areas;
}
