// Renaming, duplicating and syncing files named by DOS paths (deleting: host/file_removal.h).
#pragma once

#include <cstdio>
#include <string_view>

bool rename_file(std::string_view from_dos,
                 std::string_view to_dos);  // true when from now has the name to, in one step
bool copy_file_bytes(
    int from_fd, int to_fd);  // the rest of one open file into another; true when all were written
bool sync_file(std::FILE* file);  // true when everything written is flushed and on the disk

// Makes `to` hold exactly the bytes of `from` (a second name for the same file where the
// file system allows, else a copy), replacing what `to` held; true when it does.
bool duplicate_file(std::string_view from_dos, std::string_view to_dos);
