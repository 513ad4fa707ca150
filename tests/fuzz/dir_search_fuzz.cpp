// The directory search with any pattern in a directory of awkward names: every match is an
// ordinary file DOS could hold, matching the pattern's last component, given once, in byte
// order of the upper-cased names, as the directory holds it.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "host/dir_search.h"
#include "host/dos_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// A drive whose area holds names DOS could and could not hold, a directory, a hidden file,
// names that differ only in case and a named pipe.
void make_board() {
    const fs::path& scratch = enter_scratch_directory();
    fs::path area = scratch / "drive_c" / "FILES";
    fs::create_directories(area / "SUBDIR");
    for (const char* name :
         {"GAME.ZIP", "game.arc", "Game.Zip", "README", "A.B", "LONGNAME1.TXT", "X.LONG",
          "TWO.DOT.S", ".hidden", "sp ace.txt", "NOEXT", "e.", "ABCDEFGH.IJK", "\xe9t\xe9.txt"})
        write_scratch_file(area / name, "bytes");
    mkfifo((area / "PIPE.FIF").c_str(), 0600);
    fs::create_directory_symlink("drive_c", scratch / "C:");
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
    std::string pattern = component.find_first_of("\\/:") == std::string::npos
                              ? "C:\\FILES\\" + component
                              : component;

    DirSearch search;
    FoundFile found;
    std::set<std::string> seen;
    std::string previous;
    bool more = find_first(pattern, search, found);
    while (more) {
        fuzz_check(is_dos_name(found.name), "only names DOS could hold");
        fuzz_check(dos_name_matches(last_component(pattern), found.name), "only matching names");
        fuzz_check(seen.insert(dos_upper(found.name)).second, "each name once, whatever its case");
        fuzz_check(previous.empty() || previous < dos_upper(found.name),
                   "in byte order of the upper-cased names");
        fuzz_check(found.size >= 0, "a size");
        previous = dos_upper(found.name);
        more = find_next(search, found);
    }
    return 0;
}
