// The kept listings of the board's directories, each read again once its directory changed.
#include "host/file_dir_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/dos_dir_search.h"
#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_status.h"

namespace {

// One kept directory, each part read when first asked for. The walk over the areas asks for a
// short fingerprint of every entry's base name, sorted: a fingerprint that two names share only
// makes the real search run, one that is absent proves a miss. The search asks for the DOS
// entries, kept for one directory at a time.
struct KeptListing {
    FileIdentity identity;
    std::optional<std::vector<std::uint32_t>> bases;
    std::optional<std::vector<DosEntry>> entries;
};

// Text keys looked up by a view, without a string made for each look-up.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

TextMap<KeptListing>& listings() {
    static TextMap<KeptListing> kept;
    return kept;
}

// A listing read but not kept (the directory changed while it was read, or too recently).
KeptListing& unkept_listing() {
    static KeptListing unkept;
    return unkept;
}

// The directory whose listing holds the DOS entries kept; empty when none does.
std::string& directory_with_entries() {
    static std::string directory;
    return directory;
}

// FNV-1a of the base of a name as DOS compares it (up to the first dot, at most 8 characters,
// upper-cased), folded to 32 bits; computed in place, for every entry of every area.
std::uint32_t base_fingerprint(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < name.size() && i < dos_base_chars && name[i] != '.'; ++i) {
        hash ^= static_cast<unsigned char>(dos_upper(name[i]));
        hash *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Reads the parts of a listing asked for: the bases of every entry whatever its kind, a
// superset of what a search may find; the entries that a search may find by name; and the
// identity of the directory read, once read (from its open descriptor: no second look-up of its
// path). False when the directory cannot be read.
bool read_listing(const std::string& directory, bool bases, bool entries, KeptListing& into,
                  std::optional<FileIdentity>& after) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return false;
    if (bases) into.bases.emplace();
    if (entries) into.entries.emplace();
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (bases) into.bases->push_back(base_fingerprint(name));
        // Names with a leading dot are the host's hidden files (and "." and "..").
        if (!entries || name.empty() || name.front() == '.' || !is_dos_name(name)) continue;
        into.entries->push_back({std::string(name), fcb_name(name)});
    }
    struct stat status;
    if (fstat(dirfd(listing), &status) == 0 && S_ISDIR(status.st_mode)) after = identity_of(status);
    closedir(listing);
    if (bases) {
        std::vector<std::uint32_t>& kept = *into.bases;
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        kept.shrink_to_fit();
    }
    return true;
}

// The host path of a DOS directory as written, with its trailing "/" (empty for one that names
// no component): it depends on the DOS string alone, so each is built once, not at every
// search of the same area.
const std::string& written_directory(std::string_view dos_dir) {
    static TextMap<std::string> written;
    constexpr std::size_t most_kept = 4096;  // directories; a log of uploads from everywhere
    auto known = written.find(dos_dir);
    if (known != written.end()) return known->second;
    if (written.size() >= most_kept) written.clear();
    std::string path = written_host_path(dos_dir);
    if (!path.empty() && path.back() != '/') path += '/';
    return written.emplace(std::string(dos_dir), std::move(path)).first->second;
}

// Only one directory's entries are held at a time, so that a search of large areas holds one
// area's names: before another directory's entries are read, those of the directory searched
// before go (its listing too when it holds nothing else), and so does a copy that was not kept.
void drop_other_entries(const std::string& directory) {
    unkept_listing() = KeptListing{};
    std::string& previous = directory_with_entries();
    if (previous.empty() || previous == directory) return;
    auto old = listings().find(previous);
    if (old != listings().end()) {
        old->second.entries.reset();
        if (!old->second.bases) listings().erase(old);
    }
    previous.clear();
}

// A directory as the search finds it on the host: its path with the trailing "/" and what it
// is now.
struct FoundDirectory {
    std::string path;
    FileIdentity identity;
};

// A directory found as written, and when it was last looked at.
struct CheckedDirectory {
    FileIdentity identity;
    std::chrono::steady_clock::time_point at;
};

TextMap<CheckedDirectory>& checked_directories() {
    static TextMap<CheckedDirectory> checked;
    return checked;
}

// The identity of a directory found as written, looked at again once directory_trusted_for has
// passed.
std::optional<FileIdentity> written_identity(const std::string& written) {
    auto now = std::chrono::steady_clock::now();
    auto known = checked_directories().find(written);
    if (known != checked_directories().end() && now - known->second.at < directory_trusted_for)
        return known->second.identity;
    std::optional<FileIdentity> identity = identity_at(written, S_IFDIR);
    if (!identity) {
        if (known != checked_directories().end()) checked_directories().erase(known);
        return std::nullopt;
    }
    checked_directories()[written] = CheckedDirectory{*identity, now};
    return identity;
}

// The host directory that a DOS directory names, and its identity, in one stat when it exists
// exactly as written: every component then is its own exact entry, so the look-ups one by one
// would find the path as written. A path that is not there as written is looked up component by
// component. Nothing when it names no directory.
std::optional<FoundDirectory> found_directory(std::string_view dos_dir) {
    const std::string& written = written_directory(dos_dir);
    if (!written.empty()) {
        if (std::optional<FileIdentity> identity = written_identity(written)) {
            return FoundDirectory{written, *identity};
        }
    }
    std::string looked_up = listed_directory(dos_dir);
    std::optional<FileIdentity> identity = identity_at(looked_up, S_IFDIR);
    if (!identity) return std::nullopt;
    return FoundDirectory{std::move(looked_up), *identity};
}

// The listing of a directory with the parts asked for, from the kept copy while the directory
// is unchanged and read again otherwise; `kept` tells whether it is the kept copy or one read
// too near a change to be kept. Null when the directory cannot be read.
const KeptListing* listing_of(const FoundDirectory& found, bool bases, bool entries, bool& kept) {
    const std::string& directory = found.path;
    const FileIdentity& before = found.identity;
    auto known = listings().find(directory);
    if (known != listings().end() && !same_identity(known->second.identity, before)) {
        listings().erase(known);
        known = listings().end();
    }
    KeptListing* listing = known == listings().end() ? nullptr : &known->second;
    const bool read_bases = bases && !(listing && listing->bases);
    const bool read_entries = entries && !(listing && listing->entries);
    kept = true;
    if (!read_bases && !read_entries) return listing;

    timespec read_started = status_now();
    // The walk asks only for a copy it can keep: a directory changed too recently to be kept is
    // left unread, to the real search.
    if (!entries && changed_too_recently(before, read_started)) return nullptr;
    if (read_entries) drop_other_entries(directory);
    KeptListing fresh;
    fresh.identity = before;
    std::optional<FileIdentity> after;
    if (!read_listing(directory, read_bases, read_entries, fresh, after)) return nullptr;
    if (!after || !copy_may_be_kept(before, *after, read_started)) {
        kept = false;
        return &(unkept_listing() = std::move(fresh));
    }
    listing = &listings()[directory];
    listing->identity = before;
    if (read_bases) listing->bases = std::move(fresh.bases);
    if (read_entries) {
        listing->entries = std::move(fresh.entries);
        directory_with_entries() = directory;
    }
    return listing;
}

}  // namespace

std::string listed_directory(std::string_view dos_dir) {
    std::string directory = host_path(dos_dir);
    if (directory.empty()) directory = ".";
    if (directory.back() != '/') directory += '/';
    return directory;
}

const std::vector<DosEntry>* dos_entries_of(std::string_view dos_dir, std::string& directory) {
    std::optional<FoundDirectory> found = found_directory(dos_dir);
    if (!found) return nullptr;
    bool kept = false;
    const KeptListing* listing = listing_of(*found, false, true, kept);
    if (listing == nullptr) return nullptr;
    directory = std::move(found->path);
    return &*listing->entries;
}

bool readable_directory(std::string_view dos_dir, std::string& directory) {
    std::optional<FoundDirectory> found = found_directory(dos_dir);
    if (!found || access(found->path.c_str(), R_OK) != 0) return false;
    directory = std::move(found->path);
    return true;
}

// Asks the kept listing only for a plain base name; wildcards, an empty base and a directory
// that cannot be kept go to the real search.
bool directory_may_match(std::string_view dos_pattern) {
    const std::size_t name_at = dos_name_at(dos_pattern);
    const std::string_view name = dos_pattern.substr(name_at);
    std::string_view base = name.substr(0, name.find('.'));
    base = base.substr(0, std::min(base.size(), dos_base_chars));
    if (base.empty() || base.find_first_of("*?") != std::string_view::npos) return true;
    std::optional<FoundDirectory> found = found_directory(dos_pattern.substr(0, name_at));
    if (!found) return true;
    bool kept = false;
    const KeptListing* listing = listing_of(*found, true, false, kept);
    if (listing == nullptr || !kept) return true;
    return std::binary_search(listing->bases->begin(), listing->bases->end(),
                              base_fingerprint(base));
}

void forget_directory_listings() {
    checked_directories().clear();
    listings().clear();
    directory_with_entries().clear();
}

void forget_directory_listing(std::string_view dos_dir) {
    checked_directories().clear();
    listings().erase(listed_directory(dos_dir));
}
