// Directories the door searches over and over (the file areas), read once and kept while the
// directory stays unchanged: the one copy that the walk over the areas and the directory search
// share.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// How long a directory found as written counts as unchanged without another look: a search
// then sees the area as it was at most this long ago, as a search begun that much earlier
// would. The door's own changes to an area forget its listing at once (forget_directory_listing);
// what another node changes is seen within this time. It spares a status call per area for
// every name of a request and every upload of a check, each of which runs through all the areas
// in a few milliseconds.
constexpr auto directory_trusted_for = std::chrono::milliseconds(50);

// An entry of a directory whose name DOS could hold, with its 11 characters for the match.
struct DosEntry {
    std::string name;
    std::string fcb;
};

// The DOS entries of the directory a DOS directory names, from the kept listing while the
// directory is unchanged, and that directory's host path with its trailing "/"; null when it
// cannot be read. Valid until the next call. Only the directory searched last keeps its
// entries. Never waits.
const std::vector<DosEntry>* dos_entries_of(std::string_view dos_dir, std::string& directory);

// The host path, with its trailing "/", of the directory a DOS directory names, when it is one
// the door may read; false otherwise. Never waits.
bool readable_directory(std::string_view dos_dir, std::string& directory);

// False only when the pattern's directory surely holds no entry of the pattern's base name
// (a base without wildcards); true when it may, or when that cannot be told. Never waits.
bool directory_may_match(std::string_view dos_pattern);

void forget_directory_listings();  // drops every kept directory, so the next search reads it again
void forget_directory_listing(std::string_view dos_dir);  // drops the kept listing of one directory

// The host directory a DOS directory names, with its trailing "/" ("./" for the current one).
std::string listed_directory(std::string_view dos_dir);
