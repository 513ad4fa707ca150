// The identity of a file on disk, and when a copy of it may be kept.
#include "host/file_status.h"

#include <time.h>

namespace {

// A change stamped this close to the start of a read may share its tick with a later one;
// file systems stamp with a coarse clock, and some with whole seconds.
constexpr std::int64_t racy_margin_ns = 1'000'000'000;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

// The fields of a status that change when a file is written, replaced or touched.
FileIdentity identity_of(const struct stat& status) {
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

// Equal in every field: the same file, untouched.
bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           nanoseconds(a.modified) == nanoseconds(b.modified) &&
           nanoseconds(a.changed) == nanoseconds(b.changed);
}

// One stat, following a link.
std::optional<FileIdentity> identity_at(const std::string& path, mode_t kind) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IFMT) != kind) return std::nullopt;
    return identity_of(status);
}

// The real-time clock, which stamps file changes.
timespec status_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// A stamp within the margin before the read (or after it) cannot prove that nothing changed since.
bool changed_too_recently(const FileIdentity& identity, const timespec& read_started) {
    std::int64_t started = nanoseconds(read_started);
    return nanoseconds(identity.modified) + racy_margin_ns > started ||
           nanoseconds(identity.changed) + racy_margin_ns > started;
}

bool copy_may_be_kept(const FileIdentity& before, const FileIdentity& after,
                      const timespec& read_started) {
    return same_identity(before, after) && !changed_too_recently(before, read_started);
}
