// FILES.RA's records taken from a kept copy of the file while it is unchanged, completed into the
// area in hand, and the directory searches, which may first ask the directory's kept listing.
#include "bbsfiles/file_areas.h"

#include <memory>
#include <optional>
#include <string>

#include "bbsfiles/pstring.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/dos_paths.h"
#include "host/file_binary.h"
#include "host/file_dir_cache.h"
#include "host/file_snapshot.h"

namespace {

constexpr const char* file_areas_name = "FILES.RA";
constexpr std::size_t area_dir_at = 32;   // PString, the area directory
constexpr std::size_t list_dir_at = 73;   // PString, the list directory
constexpr std::size_t dir_bytes = 41;     // each directory's field: its length byte, 40 characters
constexpr std::size_t security_at = 114;  // word, the level a caller needs
constexpr std::size_t kept_bytes = file_area_count * file_area_record_bytes;
constexpr std::int32_t bytes_per_kb = 1024;
constexpr const char* list_name = "files.bbs";

// The directory with a backslash appended when it does not end with a separator.
void complete_directory(std::string& dir) {
    if (!ends_with_separator(dir)) dir += '\\';
}

// Record n's two strings into the area in hand exactly as stored; the area's level, or nothing
// for a record at or past the end of the file, which is not in use. FILES.RA is read as it
// stands on disk; an unchanged file is served from the copy kept of its 200 records. A walk
// over the areas looks at the disk at its first record, so it sees the file as it was when the
// walk began.
std::optional<std::uint16_t> load_area(std::int16_t n) {
    std::shared_ptr<const SnapshotBytes> bytes = file_snapshot(file_areas_name, kept_bytes, n == 0);
    if (!bytes) end_on_unreadable_file(file_areas_name);
    std::size_t record = static_cast<std::size_t>(n) * file_area_record_bytes;
    call.area_dir.clear();
    call.list_path.clear();
    if (n < 0 || n >= file_area_count || record + file_area_record_bytes > bytes->size()) {
        return std::nullopt;
    }
    call.area_dir = std::string(pstring_in(*bytes, record + area_dir_at, dir_bytes));
    call.list_path = std::string(pstring_in(*bytes, record + list_dir_at, dir_bytes));
    return read_u16le(*bytes, record + security_at);
}

// The area in hand with its directory and the full name of its list, as a caller who may
// reach it gets them.
void complete_area() {
    complete_directory(call.area_dir);
    if (call.list_path.empty()) {
        call.list_path = call.area_dir;
    } else {
        complete_directory(call.list_path);
    }
    call.list_path += list_name;
}

}  // namespace

// The caller reaches an area that has a directory and a level up to the caller's own; any
// other keeps both strings as stored.
int read_file_area(std::int16_t n) {
    std::optional<std::uint16_t> level = load_area(n);
    if (!level || *level > call.security || call.area_dir.empty()) return 0;
    complete_area();
    return 1;
}

// An upload lies in its directory's area whatever the area's level: a board whose uploads area
// no caller may reach still takes a refused file off it. The record's directory is completed
// as for a reachable area before it is compared.
int find_area_by_dir(std::string_view dir) {
    for (std::int16_t n = 0; n < file_area_count; ++n) {
        if (!load_area(n) || call.area_dir.empty()) continue;
        complete_area();
        if (same_dos_directory(call.area_dir, dir)) return 1;
    }
    return 0;
}

std::int32_t file_kb(std::int32_t size_bytes) {
    std::int32_t kb = size_bytes / bytes_per_kb;
    return kb < 1 ? 1 : kb;
}

// A pattern without wildcards in its base name is first asked of the directory's kept
// listing, which answers at once when the directory surely holds no such file.
int find_first_file(std::string_view dos_pattern, DirSearch& search) {
    search = DirSearch{};
    if (!directory_may_match(dos_pattern)) return 0;
    FoundFile found;
    if (!find_first(dos_pattern, search, found)) return 0;
    call.find_data = std::move(found);
    return 1;
}

int find_next_file(DirSearch& search) {
    FoundFile found;
    if (!find_next(search, found)) return 0;
    call.find_data = std::move(found);
    return 1;
}

void forget_kept_listing(std::string_view dos_dir) {
    forget_directory_listing(dos_dir);
}

void forget_kept_listings() {
    forget_file_snapshots();
    forget_directory_listings();
}
