// What tells the door that a file or directory on disk is still the one it read.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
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
// The identity of what a host path names now (a link counts as what it points to), when it is
// of the kind asked (S_IFREG, S_IFDIR); nothing otherwise
std::optional<FileIdentity> identity_at(const std::string& path, mode_t kind);
timespec status_now();  // the clock that the file system stamps changes with, now

// True when a read begun at read_started may have missed a change stamped in the same tick:
// such a copy is not kept, since a second change would leave the stamp as it is.
bool changed_too_recently(const FileIdentity& identity, const timespec& read_started);

// The one rule for keeping a copy of a file or directory: its identity looked up before the
// read, which began at read_started, is the one it has after it (or as it was opened), and no
// change can hide in the same tick. A copy kept so is served while the identity stays the same.
bool copy_may_be_kept(const FileIdentity& before, const FileIdentity& after,
                      const timespec& read_started);
