// The directory search with any pattern in a directory of awkward names: every match is an
// ordinary file DOS could hold, matching the pattern's last component, given once, in byte
// order of the upper-cased names, as the directory holds it. In the area itself the search
// finds exactly the files a hand-labelled listing of the directory says it should, each
// with its real size.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/dos_dir_search.h"
#include "host/dos_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// One entry of the area as the board's maker knows it, labelled by hand.
struct BoardEntry {
    const char* name;
    bool dos_name;     // a name DOS could hold (8.3, allowed characters, no leading dot)
    bool ordinary;     // an ordinary file, not a directory or a pipe
    std::size_t size;  // bytes, for an ordinary file
};

// The area: names DOS could and could not hold, a directory, a hidden file, names that
// differ only in case (one pair whose first in byte order is a directory) and a named pipe.
const std::vector<BoardEntry>& board_entries() {
    static const std::vector<BoardEntry> entries = {
        {"GAME.ZIP", true, true, 11},
        {"game.arc", true, true, 12},
        {"Game.Zip", true, true, 13},  // twin of GAME.ZIP, which comes first in byte order
        {"README", true, true, 14},
        {"A.B", true, true, 15},
        {"LONGNAME1.TXT", false, true, 16},
        {"X.LONG", false, true, 17},
        {"TWO.DOT.S", false, true, 18},
        {".hidden", false, true, 19},
        {"sp ace.txt", false, true, 20},
        {"NOEXT", true, true, 21},
        {"e.", false, true, 22},
        {"ABCDEFGH.IJK", true, true, 23},
        {"\xe9t\xe9.txt", false, true, 24},
        {"SUBDIR", true, false, 0},
        {"subdir", true, true, 25},  // twin of the directory SUBDIR, which comes first
        {"PIPE.FIF", true, false, 0},
    };
    return entries;
}

const fs::path& area_path() {
    static const fs::path area = enter_scratch_directory() / "drive_c" / "FILES";
    return area;
}

// Makes the area of the listing above, and drive C: for it.
void make_board() {
    const fs::path& area = area_path();
    fs::create_directories(area);
    for (const BoardEntry& entry : board_entries()) {
        std::string name = entry.name;
        if (entry.ordinary) {
            write_scratch_file(area / name, std::string(entry.size, 'x'));
        } else if (name == "SUBDIR") {
            fs::create_directory(area / name);
        } else {
            mkfifo((area / name).c_str(), 0600);
        }
    }
    fs::create_directory_symlink("drive_c", area.parent_path().parent_path() / "C:");
}

// The files a search of the area for the name pattern must give, in order: of the entries
// DOS could hold that match, one per upper-cased name, the twin spelled exactly as a pattern
// without wildcards, else the first of its case twins in byte order, and that one only when it
// is an ordinary file.
std::vector<std::pair<std::string, std::int32_t>> expected_in_area(const std::string& pattern) {
    const bool by_name = pattern.find_first_of("*?") == std::string::npos;
    std::map<std::string, const BoardEntry*> taken_of_twins;
    for (const BoardEntry& entry : board_entries()) {
        if (!entry.dos_name || !dos_name_matches(pattern, entry.name)) continue;
        const BoardEntry*& taken = taken_of_twins[dos_upper(entry.name)];
        if (taken != nullptr && by_name && pattern == taken->name) continue;
        if (taken == nullptr || (by_name && pattern == entry.name) ||
            std::string(entry.name) < std::string(taken->name))
            taken = &entry;
    }
    std::vector<std::pair<std::string, std::int32_t>> expected;
    for (const auto& [upper, entry] : taken_of_twins) {
        if (entry->ordinary)
            expected.emplace_back(entry->name, static_cast<std::int32_t>(entry->size));
    }
    return expected;
}

// The last component of a DOS pattern: after its last separator or drive.
std::string last_component(const std::string& pattern) {
    std::size_t at = pattern.find_last_of("\\/");
    if (at == std::string::npos)
        at = pattern.size() >= 2 && pattern[1] == ':' ? 1 : std::string::npos;
    return at == std::string::npos ? pattern : pattern.substr(at + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool made = (make_board(), true);
    (void)made;
    std::string component(input_bytes(data, size));
    if (component.find('\0') != std::string::npos) return 0;
    // The pattern lies in the area directory, unless it names a directory of its own.
    bool in_area = component.find_first_of("\\/:") == std::string::npos;
    std::string pattern = in_area ? "C:\\FILES\\" + component : component;

    DirSearch search;
    FoundFile found;
    std::set<std::string> seen;
    std::string previous;
    std::vector<std::pair<std::string, std::int32_t>> found_files;
    bool more = find_first(pattern, search, found);
    while (more) {
        fuzz_check(is_dos_name(found.name), "only names DOS could hold");
        fuzz_check(dos_name_matches(last_component(pattern), found.name), "only matching names");
        fuzz_check(seen.insert(dos_upper(found.name)).second, "each name once, whatever its case");
        fuzz_check(previous.empty() || previous < dos_upper(found.name),
                   "in byte order of the upper-cased names");
        previous = dos_upper(found.name);
        found_files.emplace_back(found.name, found.size);
        more = find_next(search, found);
    }
    if (in_area) {
        fuzz_check(found_files == expected_in_area(component),
                   "exactly the area's ordinary files that match, of case twins the one the "
                   "lookup takes, each with its real size");
    }
    return 0;
}
