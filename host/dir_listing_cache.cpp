#include "host/dir_listing_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_status.h"

namespace {

constexpr std::size_t base_chars = 8;  // DOS matches a name's base on its first 8 characters

// One kept directory: a short fingerprint of every entry's base name, sorted. A fingerprint
// that two names share only makes the real search run; one that is absent proves a miss.
struct KeptListing {
    FileIdentity identity;
    std::vector<std::uint32_t> bases;
};

std::map<std::string, KeptListing>& listings() {
    static std::map<std::string, KeptListing> kept;
    return kept;
}

// The base of a name as DOS compares it: up to the first dot, at most 8 characters, upper-cased.
std::string dos_base(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    return dos_upper(base.substr(0, std::min(base.size(), base_chars)));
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

// Every entry of the directory, whatever its kind: a superset of what a search may find.
bool read_bases(const std::string& directory, std::vector<std::uint32_t>& bases) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return false;
    while (const dirent* entry = readdir(listing))
        bases.push_back(fingerprint(dos_base(entry->d_name)));
    closedir(listing);
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
    bases.shrink_to_fit();
    return true;
}

// The kept listing of a directory, read again when the directory changed; null when the
// directory cannot be read or changed too recently to be kept.
const KeptListing* listing_of(const std::string& directory) {
    struct stat status;
    if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
    FileIdentity now = identity_of(status);
    auto kept = listings().find(directory);
    if (kept != listings().end()) {
        if (same_identity(kept->second.identity, now)) return &kept->second;
        listings().erase(kept);
    }
    if (changed_too_recently(now, status_now())) return nullptr;
    KeptListing fresh;
    fresh.identity = now;
    if (!read_bases(directory, fresh.bases)) return nullptr;
    // The directory may have changed while it was read: keep the copy only when it did not.
    if (stat(directory.c_str(), &status) != 0 || !same_identity(identity_of(status), now)) {
        return nullptr;
    }
    return &(listings()[directory] = std::move(fresh));
}

}  // namespace

// Asks the kept listing only for a plain base name; wildcards, an empty base and a directory
// that cannot be kept go to the real search.
bool directory_may_match(std::string_view dos_pattern) {
    DosPathParts parts = split_dos_path(dos_pattern);
    std::string name = parts.name + parts.extension;
    std::string base = dos_base(name);
    if (base.empty() || base.find_first_of("*?") != std::string::npos) return true;
    std::string dir_part = parts.drive + parts.directory;
    std::string directory = dir_part.empty() ? std::string(".") : host_path(dir_part);
    const KeptListing* listing = listing_of(directory);
    if (listing == nullptr) return true;
    return std::binary_search(listing->bases.begin(), listing->bases.end(), fingerprint(base));
}

void forget_directory_listings() {
    listings().clear();
}

void forget_directory_listing(std::string_view dos_dir) {
    listings().erase(dos_dir.empty() ? std::string(".") : host_path(dos_dir));
}
