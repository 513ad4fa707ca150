// The directory search for ordinary files with DOS wildcards and 8.3 names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t dos_base_chars = 8;       // a DOS name's base, at most
constexpr std::size_t dos_extension_chars = 3;  // a DOS name's extension, at most

struct FoundFile {
    std::int32_t size = 0;  // bytes; 2,147,483,647 for a file of 2 GiB or more
    std::string name;       // as the directory holds it
};

struct DirSearch {
    std::vector<FoundFile> matches;  // in byte order of the upper-cased names
    std::size_t next = 0;            // index of the match that find_next gives
};

// True and the first match, else false
bool find_first(std::string_view dos_pattern, DirSearch& search, FoundFile& found);
bool find_next(DirSearch& search, FoundFile& found);  // true and the next match, else false

// True when DOS could hold the name (8.3, allowed characters)
bool is_dos_name(std::string_view name);
// DOS's wildcard rules, without regard to case
bool dos_name_matches(std::string_view pattern, std::string_view name);
// The 11 characters DOS keeps of a name or pattern: base and extension upper-cased and padded
// with blanks, a "*" as "?" to the end of its part
std::string fcb_name(std::string_view name);
