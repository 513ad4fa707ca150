// Opening a BBS file only when it is an ordinary file: the one rule behind every file the door
// opens (its streams, its block reads, its locks and its copies).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "host/file_status.h"

struct OrdinaryFile {
    int fd = -1;            // -1 when it could not be opened or is no ordinary file
    FileIdentity identity;  // the file as it was when it was opened (its size in bytes with it)
    struct stat status {};  // as fstat gave it at the open
};

// Opens a DOS path with open()'s flags when it names an ordinary file (a link counts as what
// it points to). A FIFO, a device or a directory in its place is a file that cannot be opened:
// the open itself never waits (a FIFO without a writer would hold it) and no program the door
// starts inherits the descriptor, which the caller closes.
OrdinaryFile open_ordinary_file(std::string_view dos_path, int flags);

// The same open of a host path as it stands, for a path already mapped from DOS's.
OrdinaryFile open_ordinary_host(const std::string& path, int flags);
