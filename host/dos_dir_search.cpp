// The directory search: DOS's wildcards over the ordinary files of a kept listing.
#include "host/dos_dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_dir_cache.h"

namespace {

constexpr std::int64_t largest_size_bytes = std::numeric_limits<std::int32_t>::max();

// The characters a DOS name may hold: none of the control codes, space, DEL and the bytes of
// 128 on, nor the punctuation DOS keeps for itself; a table, since every entry of every
// directory searched is checked.
constexpr std::array<bool, 256> allowed_characters = [] {
    std::array<bool, 256> allowed{};
    for (int byte = 33; byte < 127; ++byte) allowed[static_cast<std::size_t>(byte)] = true;
    for (char c : std::string_view("\"*+,/:;<=>?[\\]|.")) {
        allowed[static_cast<unsigned char>(c)] = false;
    }
    return allowed;
}();

bool allowed_in_dos_name(char c) {
    return allowed_characters[static_cast<unsigned char>(c)];
}

// One part of a name or pattern as DOS keeps it in a directory entry: padded with blanks to
// its width; in a pattern a "*" turns the rest of the part into "?".
std::string fcb_part(std::string_view part, std::size_t width) {
    std::string padded(width, ' ');
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
        if (part[i] == '*') {
            std::fill(padded.begin() + static_cast<std::ptrdiff_t>(i), padded.end(), '?');
            break;
        }
        padded[i] = dos_upper(part[i]);
    }
    return padded;
}

// The ordinary file of a directory entry: a regular file (through a link), its size held
// to what DOS can tell; nothing for any other kind of entry.
bool regular_file_size(const std::string& path, std::int32_t& size) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    size = static_cast<std::int32_t>(
        std::min(static_cast<std::int64_t>(status.st_size), largest_size_bytes));
    return true;
}

// The 11 characters of a pattern against those of a name: "?" takes any character there.
bool fcb_matches(std::string_view wanted, std::string_view entry) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] != '?' && wanted[i] != entry[i]) return false;
    }
    return true;
}

}  // namespace

// True when the name fits a DOS directory entry: base 1-8 characters, at most one dot and
// an extension of up to 3, only characters DOS allows.
bool is_dos_name(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    // "NAME." is not a name DOS could give back: it would drop the dot.
    if (dot != std::string_view::npos && extension.empty()) return false;
    if (base.empty() || base.size() > dos_base_chars || extension.size() > dos_extension_chars) {
        return false;
    }
    return std::all_of(base.begin(), base.end(), allowed_in_dos_name) &&
           std::all_of(extension.begin(), extension.end(), allowed_in_dos_name);
}

// Base then extension, split at the first dot.
std::string fcb_name(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    return fcb_part(base, dos_base_chars) + fcb_part(extension, dos_extension_chars);
}

// DOS's match of a name against a wildcard pattern: "?" takes any one character or the
// blank padding at the end of a part, "*" the rest of its part.
bool dos_name_matches(std::string_view pattern, std::string_view name) {
    return fcb_matches(fcb_name(pattern), fcb_name(name));
}

namespace {

// A directory entry whose name DOS could hold, with its upper-cased name for the order.
struct Candidate {
    std::string upper;
    std::string name;
};

// Of names that differ only in case (which DOS could not hold together) one counts, the one a
// path lookup of the name takes: the entry of exactly the name searched for, else the first in
// byte order. The index of that one among those of its name, which begin at first.
std::size_t twin_taken(const std::vector<Candidate>& candidates, std::size_t first,
                       std::string_view wanted_name) {
    for (std::size_t i = first; i < candidates.size(); ++i) {
        if (candidates[i].upper != candidates[first].upper) break;
        if (candidates[i].name == wanted_name) return i;
    }
    return first;
}

// A name with a letter in it, each letter in the other case: the spelling a directory that
// folds case itself would also answer to.
std::string other_case(std::string_view name) {
    std::string other(name);
    for (char& c : other) {
        if (c >= 'a' && c <= 'z') {
            c = dos_upper(c);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return other;
}

bool entry_exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The search for a name without wildcards that DOS could hold, in a directory that holds it under
// exactly that spelling and not in the other case: that entry is the one of its case twins the
// search takes, so its status alone decides and no listing is read (the uploads' own directory,
// changed by every refusal, would be read again for each upload). False when that cannot be told
// this way: the name, the directory, or a directory that folds case itself.
bool search_exact_name(std::string_view dos_dir, std::string_view name, DirSearch& search) {
    if (!is_dos_name(name)) return false;
    std::string directory;
    if (!readable_directory(dos_dir, directory)) return false;
    const std::string exact = directory + std::string(name);
    const std::string other = directory + other_case(name);
    if (other == exact || !entry_exists(exact) || entry_exists(other)) return false;
    FoundFile file;
    file.name = std::string(name);
    if (regular_file_size(exact, file.size)) search.matches.push_back(std::move(file));
    return true;
}

}  // namespace

// Collects every ordinary file that matches the pattern, sorted, and gives the first. Of case
// twins only the one the path lookup takes is found, so the file tested, counted, shown, copied
// and deleted is the same; when it is not an ordinary file, none of them is found.
bool find_first(std::string_view dos_pattern, DirSearch& search, FoundFile& found) {
    search = DirSearch{};
    const std::size_t name_at = dos_name_at(dos_pattern);
    const std::string_view name_pattern = dos_pattern.substr(name_at);
    // A pattern with wildcards names no spelling of its own: the first in byte order counts.
    const bool by_name = name_pattern.find_first_of("*?") == std::string_view::npos;
    if (by_name && search_exact_name(dos_pattern.substr(0, name_at), name_pattern, search)) {
        return find_next(search, found);
    }
    std::string directory;
    const std::vector<DosEntry>* entries =
        dos_entries_of(dos_pattern.substr(0, name_at), directory);
    if (entries == nullptr) return false;
    std::string wanted = fcb_name(name_pattern);
    std::vector<Candidate> candidates;
    for (const DosEntry& entry : *entries) {
        if (fcb_matches(wanted, entry.fcb))
            candidates.push_back({dos_upper(entry.name), entry.name});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.upper != b.upper ? a.upper < b.upper : a.name < b.name;
    });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0 && candidates[i].upper == candidates[i - 1].upper) continue;
        std::size_t taken = by_name ? twin_taken(candidates, i, name_pattern) : i;
        FoundFile file;
        file.name = candidates[taken].name;
        if (regular_file_size(directory + file.name, file.size)) {
            search.matches.push_back(std::move(file));
        }
    }
    return find_next(search, found);
}

// Gives the next match of a search begun by find_first.
bool find_next(DirSearch& search, FoundFile& found) {
    if (search.next >= search.matches.size()) return false;
    found = search.matches[search.next];
    ++search.next;
    return true;
}
