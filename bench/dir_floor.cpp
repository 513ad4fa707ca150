// The least work a search over a board's file areas can do: each area's directory read once,
// every name in it matched against DOS patterns by DOS's rules, the matches counted.
//
//   bench_dir_floor TREE PATTERN...
//
// Every directory right under TREE is an area. It prints the number of matches and exits 0, or
// exits 2 when TREE cannot be read. The upload and request benchmarks run it on their own boards
// as the floor that the door's searches are measured against.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t base_chars = 8;
constexpr std::size_t extension_chars = 3;

// A name split at its dot into DOS's base name and extension.
struct DosName {
    std::string_view base;
    std::string_view extension;
};

// The name's two parts; false for a name DOS could not hold (too long a part, a second dot).
bool split_dos_name(std::string_view name, DosName& parts) {
    const std::size_t dot = name.find('.');
    parts.base = name.substr(0, dot);
    parts.extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    return !parts.base.empty() && parts.base.size() <= base_chars &&
           parts.extension.size() <= extension_chars &&
           parts.extension.find('.') == std::string_view::npos;
}

// The letter as DOS compares it: ASCII letters fold, nothing else does.
char folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One part of a name against the same part of a pattern: ? is any one character or none at the
// end, * the rest of the part.
bool part_matches(std::string_view pattern, std::string_view name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (i >= name.size()) {
            return pattern.find_first_not_of("?*", i) == std::string_view::npos;
        }
        if (pattern[i] != '?' && folded(pattern[i]) != folded(name[i])) return false;
    }
    return name.size() <= pattern.size();
}

// The entries of one directory that are regular files, matched against every pattern.
long matches_in(int tree, const char* area, const std::vector<DosName>& patterns) {
    const int fd = openat(tree, area, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) return 0;
    long count = 0;
    while (const dirent* entry = readdir(dir)) {
        DosName name;
        if (entry->d_name[0] == '.' || !split_dos_name(entry->d_name, name)) continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status {};
            regular = fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (!regular) continue;
        for (const DosName& pattern : patterns) {
            if (part_matches(pattern.base, name.base) &&
                part_matches(pattern.extension, name.extension)) {
                ++count;
            }
        }
    }
    closedir(dir);
    return count;
}

}  // namespace

// Reads the areas under the tree, each once, and prints how many names matched.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_dir_floor TREE PATTERN...\n");
        return 2;
    }
    std::vector<DosName> patterns;
    for (int i = 2; i < argc; ++i) {
        DosName pattern;
        split_dos_name(argv[i], pattern);
        patterns.push_back(pattern);
    }
    DIR* tree = opendir(argv[1]);
    if (tree == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<std::string> areas;
    while (const dirent* entry = readdir(tree)) {
        if (entry->d_name[0] != '.' && entry->d_type != DT_REG) areas.emplace_back(entry->d_name);
    }
    std::sort(areas.begin(), areas.end());
    long count = 0;
    for (const std::string& area : areas) count += matches_in(dirfd(tree), area.c_str(), patterns);
    closedir(tree);
    std::printf("%ld\n", count);
    return 0;
}
