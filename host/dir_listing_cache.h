// Directories the door searches over and over (the file areas), their entries
// read once and kept while the directory stays unchanged.
#pragma once

#include <string_view>

// False only when the pattern's directory surely holds no entry of the pattern's base name
// (a base without wildcards); true when it may, or when that cannot be told. Never waits.
bool directory_may_match(std::string_view dos_pattern);

void forget_directory_listings();  // drops every kept directory, so the next search reads it again
void forget_directory_listing(std::string_view dos_dir);  // drops the kept listing of one directory
