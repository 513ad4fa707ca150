// What tells the door that a file or directory on disk is still the one it read.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};  // last change of the contents
    timespec changed{};   // last change of the contents or the entry's status
};

FileIdentity identity_of(const struct stat& status);               // the identity a status gives
bool same_identity(const FileIdentity& a, const FileIdentity& b);  // nothing about the file changed
timespec status_now();  // the clock that the file system stamps changes with, now

// True when a read begun at read_started may have missed a change stamped in the same tick:
// such a copy is not kept, since a second change would leave the stamp as it is.
bool changed_too_recently(const FileIdentity& identity, const timespec& read_started);
