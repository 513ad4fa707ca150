// Renaming, duplicating and syncing files named by DOS paths (deleting: host/file_removal.h).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "host/file_binary.h"

// True when from now has the name to, in one step
bool rename_file(std::string_view from_dos, std::string_view to_dos);
// The rest of one open file into another; true when all were written
bool copy_file_bytes(int from_fd, int to_fd);
bool sync_file(OpenFile* file);  // true when everything written is flushed and on the disk
// True when the path names a file that nobody may write (DOS's read-only attribute), whoever the
// door runs as; false for a writable file and for none.
bool is_read_only_file(std::string_view dos_path);

// Gives a copy the source's dates, as DOS's copy keeps them, and makes it last on disk; true
// when both are done.
bool finish_copy(int out, const struct stat& source_status);

// How copy_beside ended: the target is the whole copy, or as before (no_room: the directory's
// permissions let no new file be made or named beside it; a full disk is a failure).
enum class BesideCopy { copied, failed, no_room };

// Copies the rest of an open source into a work file of a unique name beside a host path and
// renames it over that path (a link there is replaced, never written through), finished with
// finish_copy: the target is either as before or the whole copy, never half a file. Work files
// that a killed copy left in that directory are removed first; no other file is touched.
BesideCopy copy_beside(int source, const struct stat& source_status, const std::string& target);

// True when the DOS path names an existing directory (a link counts as what it points to).
bool directory_exists(std::string_view dos_path);

// Makes `to` hold exactly the bytes of `from` (a second name for the same file where the
// file system allows, else a copy), replacing what `to` held; true when it does.
bool duplicate_file(std::string_view from_dos, std::string_view to_dos);
