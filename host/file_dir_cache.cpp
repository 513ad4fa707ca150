// The kept listings of the board's directories, each read again once its directory changed.
#include "host/file_dir_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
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

std::map<std::string, KeptListing>& listings() {
    static std::map<std::string, KeptListing> kept;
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

// The base of a name as DOS compares it: up to the first dot, at most 8 characters, upper-cased.
std::string dos_base(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    return dos_upper(base.substr(0, std::min(base.size(), dos_base_chars)));
}

// FNV-1a folded to 32 bits.
std::uint32_t fingerprint(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Reads the parts of a listing asked for: the bases of every entry whatever its kind, a
// superset of what a search may find; the entries that a search may find by name. False when
// the directory cannot be read.
bool read_listing(const std::string& directory, bool bases, bool entries, KeptListing& into) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return false;
    if (bases) into.bases.emplace();
    if (entries) into.entries.emplace();
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (bases) into.bases->push_back(fingerprint(dos_base(name)));
        // Names with a leading dot are the host's hidden files (and "." and "..").
        if (!entries || name.empty() || name.front() == '.' || !is_dos_name(name)) continue;
        into.entries->push_back({std::string(name), fcb_name(name)});
    }
    closedir(listing);
    if (bases) {
        std::vector<std::uint32_t>& kept = *into.bases;
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        kept.shrink_to_fit();
    }
    return true;
}

// The listing of a directory with the parts asked for, from the kept copy while the directory
// is unchanged and read again otherwise; `kept` tells whether it is the kept copy or one read
// too near a change to be kept. Null when the directory cannot be read.
const KeptListing* listing_of(const std::string& directory, bool bases, bool entries, bool& kept) {
    std::optional<FileIdentity> before = identity_at(directory, S_IFDIR);
    if (!before) return nullptr;
    auto found = listings().find(directory);
    if (found != listings().end() && !same_identity(found->second.identity, *before)) {
        listings().erase(found);
        found = listings().end();
    }
    KeptListing* listing = found == listings().end() ? nullptr : &found->second;
    const bool read_bases = bases && !(listing && listing->bases);
    const bool read_entries = entries && !(listing && listing->entries);
    kept = true;
    if (!read_bases && !read_entries) return listing;

    timespec read_started = status_now();
    // The walk asks only for a copy it can keep: a directory changed too recently to be kept is
    // left unread, to the real search.
    if (!entries && changed_too_recently(*before, read_started)) return nullptr;
    KeptListing fresh;
    fresh.identity = *before;
    if (!read_listing(directory, read_bases, read_entries, fresh)) return nullptr;
    std::optional<FileIdentity> after = identity_at(directory, S_IFDIR);
    if (!after || !copy_may_be_kept(*before, *after, read_started)) {
        kept = false;
        return &(unkept_listing() = std::move(fresh));
    }
    listing = &listings()[directory];
    listing->identity = *before;
    if (read_bases) listing->bases = std::move(fresh.bases);
    if (read_entries) {
        // The entries of the directory searched before go; a listing with nothing else goes too.
        std::string& previous = directory_with_entries();
        auto old = previous == directory ? listings().end() : listings().find(previous);
        if (old != listings().end()) {
            old->second.entries.reset();
            if (!old->second.bases) listings().erase(old);
        }
        listing->entries = std::move(fresh.entries);
        previous = directory;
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

const std::vector<DosEntry>* dos_entries_of(const std::string& directory) {
    bool kept = false;
    const KeptListing* listing = listing_of(directory, false, true, kept);
    return listing == nullptr ? nullptr : &*listing->entries;
}

// Asks the kept listing only for a plain base name; wildcards, an empty base and a directory
// that cannot be kept go to the real search.
bool directory_may_match(std::string_view dos_pattern) {
    DosPathParts parts = split_dos_path(dos_pattern);
    std::string name = parts.name + parts.extension;
    std::string base = dos_base(name);
    if (base.empty() || base.find_first_of("*?") != std::string::npos) return true;
    bool kept = false;
    const KeptListing* listing =
        listing_of(listed_directory(parts.drive + parts.directory), true, false, kept);
    if (listing == nullptr || !kept) return true;
    return std::binary_search(listing->bases->begin(), listing->bases->end(), fingerprint(base));
}

void forget_directory_listings() {
    listings().clear();
    directory_with_entries().clear();
}

void forget_directory_listing(std::string_view dos_dir) {
    listings().erase(listed_directory(dos_dir));
}
