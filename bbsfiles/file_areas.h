// The BBS's file areas: one FILES.RA record at a time as the area in hand,
// and the directory search whose match every job reads from find_data.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/dos_dir_search.h"

constexpr std::int16_t file_area_count = 200;        // records 0 to 199 take part
constexpr std::size_t file_area_record_bytes = 126;  // one record of FILES.RA
constexpr std::size_t list_piece_chars = 88;  // files.bbs is read in pieces of this many characters

// 1 when the caller may reach area n (area_dir and list_path completed), else 0 (both as
// stored); ends the door when FILES.RA cannot be read.
int read_file_area(std::int16_t n);

// Walks the areas to the first whose directory, with its final separator, equals dir ("." and
// ".." resolved, without regard to case) whatever its level; 1 and that area in hand with its
// list completed as for a reachable area, else 0.
int find_area_by_dir(std::string_view dir);

std::int32_t file_kb(std::int32_t size_bytes);  // the Kb a file counts: size / 1024, at least 1

// 1 and the first ordinary file matching the DOS pattern in find_data, else 0 (find_data as it
// was).
int find_first_file(std::string_view dos_pattern, DirSearch& search);
int find_next_file(DirSearch& search);  // 1 and the search's next match in find_data, else 0

// FILES.RA and every directory's listing are read again at their next use.
void forget_kept_listings();
// The door changed the directory: its listing is read again.
void forget_kept_listing(std::string_view dos_dir);
