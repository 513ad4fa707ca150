// Renames, copies and syncs of files named by DOS paths, and DOS's read-only attribute.
#include "host/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_paths.h"

namespace {

constexpr std::size_t copy_block_bytes = 64 * 1024;

// Writes every byte, going on after a signal.
bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

// The mode of a file the door creates: what open() with 0666 gives under the umask.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// copy_beside's work files: the prefix, then mkostemp's six characters. The dot keeps them out
// of every directory search.
constexpr std::string_view work_file_prefix = ".copy-";
constexpr std::size_t work_file_unique_chars = 6;
constexpr int work_file_attempts = 5;  // a work file swept by another copy is made anew

// True for a name that copy_beside gives its work files.
bool is_work_file_name(std::string_view name) {
    return name.size() == work_file_prefix.size() + work_file_unique_chars &&
           name.starts_with(work_file_prefix);
}

// True when an error says that the directory's permissions, not its disk, refuse the file.
bool denied_by_permissions(int error) {
    return error == EACCES || error == EPERM;
}

// Removes the work files that copies killed before their end left in a directory ("" for the
// current one). A copy holds a lock on its work file for as long as it runs, so a work file
// that can be locked is one whose copy is gone; one at work in another door stays.
void remove_stale_work_files(const std::string& directory) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_work_file_name(entry->d_name)) continue;
        int fd = ::openat(dir_fd, entry->d_name,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held;
        struct stat named;
        // The name must still be the file locked: a copy may have renamed it into its target
        // and a new work file taken the name meanwhile.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Makes a work file from the template (its last six characters replaced by mkostemp), locked
// for as long as it is open; the descriptor, or -1 with errno when none can be made.
int make_work_file(std::string& path) {
    const std::string pattern = path;
    for (int attempt = 0; attempt < work_file_attempts; ++attempt) {
        path = pattern;
        int out = ::mkostemp(path.data(), O_CLOEXEC);
        if (out < 0) return -1;
        // Another door's sweep can meet the new file before it is locked and remove it: it
        // holds the lock then (the file is made anew), or has already unlinked it.
        bool swept_away = ::flock(out, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat status;
        if (!swept_away && (::fstat(out, &status) != 0 || status.st_nlink > 0)) return out;
        ::close(out);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// Copies the bytes of one open file into another, going on after a signal.
bool copy_file_bytes(int from, int to) {
    std::vector<char> block(copy_block_bytes);
    for (;;) {
        ssize_t got = ::read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!write_all(to, block.data(), static_cast<std::size_t>(got))) return false;
    }
}

bool rename_file(std::string_view from_dos, std::string_view to_dos) {
    return std::rename(host_path(from_dos).c_str(), host_path(to_dos).c_str()) == 0;
}

bool sync_file(OpenFile* file) {
    return std::fflush(file->stream) == 0 && ::fsync(fileno(file->stream)) == 0;
}

bool finish_copy(int out, const struct stat& source_status) {
    timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    return futimens(out, times) == 0 && ::fsync(out) == 0;
}

// The work file is made by mkostemp in the target's directory, so it never takes the name of a
// file already there; it is unlinked again whenever it does not become the target.
BesideCopy copy_beside(int source, const struct stat& source_status, const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string directory =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    remove_stale_work_files(directory);
    std::string temporary = directory + std::string(work_file_prefix) + "XXXXXX";
    int out = make_work_file(temporary);
    if (out < 0) return denied_by_permissions(errno) ? BesideCopy::no_room : BesideCopy::failed;
    // A full disk fails the copy here: the old target stays whole rather than being overwritten
    // in place by a copy that cannot be finished either.
    bool copied = copy_file_bytes(source, out) && fchmod(out, new_file_mode()) == 0 &&
                  finish_copy(out, source_status);
    if (::close(out) != 0) copied = false;
    if (!copied) {
        ::unlink(temporary.c_str());
        return BesideCopy::failed;
    }
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return BesideCopy::copied;
    bool denied = denied_by_permissions(errno);
    ::unlink(temporary.c_str());
    return denied ? BesideCopy::no_room : BesideCopy::failed;
}

bool directory_exists(std::string_view dos_path) {
    struct stat status;
    return ::stat(host_path(dos_path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A hard link keeps the bytes exactly and costs nothing; a copy goes through a new file that
// takes the name only once it is complete.
bool duplicate_file(std::string_view from_dos, std::string_view to_dos) {
    std::string from = host_path(from_dos);
    std::string to = host_path(to_dos);
    ::unlink(to.c_str());
    if (::link(from.c_str(), to.c_str()) == 0) return true;

    int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) return false;
    struct stat source_status;
    bool done = fstat(source, &source_status) == 0 &&
                copy_beside(source, source_status, to) == BesideCopy::copied;
    ::close(source);
    return done;
}

// The write bits are what DOS's read-only attribute is on this host: a door run by root could
// write the file anyway, which would make the attribute mean nothing.
bool is_read_only_file(std::string_view dos_path) {
    const std::string path = host_path(dos_path);
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}
