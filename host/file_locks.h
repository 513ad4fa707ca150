// Advisory locks that doors running at once on one board take on the files they share: a
// file list while it is rewritten, a user record while it is written, and a guard file of the
// door's own in a node directory for a whole run. Only programs that ask for the same locks are
// kept out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_binary.h"

constexpr int lock_patience_ms = 5000;  // how long a door waits for a lock another door holds

enum class LockResult {
    held,      // the lock is the door's until it is released
    busy,      // another program held it for the whole wait
    unusable,  // the file is missing, no ordinary file, or cannot be opened for writing
};

// The descriptor a lock is held through and the bytes it covers (length 0: to the file's end).
struct LockedBytes {
    int fd = -1;
    bool owns_fd = false;  // the lock opened the file itself and closes it on release
    std::int64_t start = 0;
    std::int64_t length = 0;
    // Host path of a guard file removed before the lock goes; empty: none
    std::string removed_path;
};
struct LockRelease {
    void operator()(LockedBytes* locked) const;  // unlocks, and closes a file the lock opened
};
using FileLock = std::unique_ptr<LockedBytes, LockRelease>;

// An exclusive lock on the whole file that bears the name once the lock is held: a file
// renamed over the name while the door waited is locked in its place. Retries with short
// sleeps for up to patience_ms (0: one try, no wait).
LockResult lock_named_file(std::string_view dos_path, int patience_ms, FileLock& lock);

// An exclusive lock on a guard file of the door's own, made under the name when it is missing
// and removed again before the lock is released, so that a run leaves no file behind. No other
// program knows the file: only another door that asks for the same guard is kept out. One try,
// no wait; unusable where the file can be neither made nor opened for writing.
LockResult lock_guard_file(std::string_view dos_path, FileLock& lock);

// An exclusive lock on length bytes from offset of an open file; retries with short sleeps for
// up to patience_ms. The lock belongs to this open file: closing it releases the lock.
LockResult lock_file_bytes(OpenFile* file, std::int64_t offset, std::int64_t length,
                           int patience_ms, FileLock& lock);
