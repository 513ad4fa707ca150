// Advisory locks of whole files by name and of bytes of an open file, with their waits.
#include "host/file_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "host/dos_paths.h"
#include "host/file_ordinary.h"

namespace {

// Locks of the open file, not of the process: closing another descriptor of the same file (the
// door opens EXITINFO.BBS and USERS.BBS more than once in a run) leaves them held, and two
// opens in one process exclude each other as two doors do.
#ifdef F_OFD_SETLK
constexpr int set_lock_command = F_OFD_SETLK;
#else
constexpr int set_lock_command = F_SETLK;  // a host without them: locks of the process
#endif

constexpr auto lock_retry_pause = std::chrono::milliseconds(20);
constexpr int most_made_anew = 8;  // guards made anew after their holders removed them, at most

// One try at a lock or an unlock of the bytes; true when it is done.
bool set_lock(int fd, short type, std::int64_t start, std::int64_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(start);
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;  // open-file locks require it
    while (fcntl(fd, set_lock_command, &request) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when the lock is only taken by someone else for now, so that waiting may help.
bool lock_is_busy() {
    return errno == EACCES || errno == EAGAIN;
}

// A file opened to be locked, and the file it is on its disk.
struct LockTarget {
    int fd = -1;  // -1 when it could not be opened or is no ordinary file
    dev_t device = 0;
    ino_t inode = 0;
};

// True while the name still leads to the open file: nobody renamed another file over it, and
// no door removed it.
bool still_named(const LockTarget& target, const std::string& path) {
    struct stat named;
    if (stat(path.c_str(), &named) != 0) return false;
    return target.device == named.st_dev && target.inode == named.st_ino;
}

// The file that the descriptor is open on.
LockTarget target_of(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return LockTarget{};
    return LockTarget{fd, status.st_dev, status.st_ino};
}

// The name opened for writing, as the lock requires, when it is an ordinary file; -1 otherwise.
// A guard file of the door's own is made when missing, never through a link.
LockTarget open_for_lock(const std::string& path, bool make) {
    const OrdinaryFile opened =
        open_ordinary_host(path, make ? O_RDWR | O_CREAT | O_NOFOLLOW : O_RDWR);
    return LockTarget{opened.fd, opened.identity.device, opened.identity.inode};
}

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadline_after(int patience_ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
}

// Sleeps a little before the next try; false when the wait is over.
bool wait_before_retry(Deadline deadline) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(lock_retry_pause);
    return true;
}

}  // namespace

// A guard file goes while it is still locked: a door that opened it in the meantime finds its
// name gone once it gets the lock, and makes the file anew. Then the lock goes, the descriptor
// after it; a descriptor the caller lent stays open.
void LockRelease::operator()(LockedBytes* locked) const {
    if (!locked->removed_path.empty() && still_named(target_of(locked->fd), locked->removed_path)) {
        unlink(locked->removed_path.c_str());
    }
    set_lock(locked->fd, F_UNLCK, locked->start, locked->length);
    if (locked->owns_fd) close(locked->fd);
    delete locked;
}

namespace {

// The whole file under the name, opened anew after each rename or removal seen, so the lock
// ends on the file that the other doors find under the name, not on one that a finished
// rewrite put aside or a finished run removed.
LockResult lock_by_name(std::string_view dos_path, int patience_ms, bool make, FileLock& lock) {
    lock.reset();
    Deadline deadline = deadline_after(patience_ms);
    int made_anew = 0;
    for (;;) {
        std::string path = host_path(dos_path);
        const LockTarget target = open_for_lock(path, make);
        const int fd = target.fd;
        if (fd < 0) return LockResult::unusable;
        bool busy = false;
        while (!set_lock(fd, F_WRLCK, 0, 0)) {
            if (!lock_is_busy()) {
                close(fd);
                return LockResult::unusable;
            }
            if (!wait_before_retry(deadline)) {
                busy = true;
                break;
            }
        }
        if (busy) {
            close(fd);
            return LockResult::busy;
        }
        if (still_named(target, path)) {
            lock.reset(new LockedBytes{fd, true, 0, 0, make ? path : std::string()});
            return LockResult::held;
        }
        set_lock(fd, F_UNLCK, 0, 0);
        close(fd);
        // A guard that the door holding it has just removed is made anew at once: that door
        // is done. Any other name that keeps moving is waited for.
        if (make && ++made_anew <= most_made_anew) continue;
        if (!wait_before_retry(deadline)) return LockResult::busy;
    }
}

}  // namespace

LockResult lock_named_file(std::string_view dos_path, int patience_ms, FileLock& lock) {
    return lock_by_name(dos_path, patience_ms, false, lock);
}

LockResult lock_guard_file(std::string_view dos_path, FileLock& lock) {
    return lock_by_name(dos_path, 0, true, lock);
}

LockResult lock_file_bytes(OpenFile* file, std::int64_t offset, std::int64_t length,
                           int patience_ms, FileLock& lock) {
    lock.reset();
    int fd = fileno(file->stream);
    if (fd < 0) return LockResult::unusable;
    Deadline deadline = deadline_after(patience_ms);
    while (!set_lock(fd, F_WRLCK, offset, length)) {
        if (!lock_is_busy()) return LockResult::unusable;
        if (!wait_before_retry(deadline)) return LockResult::busy;
    }
    lock.reset(new LockedBytes{fd, false, offset, length, std::string()});
    return LockResult::held;
}
