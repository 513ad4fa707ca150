#include "host/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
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

bool sync_file(std::FILE* file) {
    return std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
}

bool finish_copy(int out, const struct stat& source_status) {
    timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    return futimens(out, times) == 0 && ::fsync(out) == 0;
}

// The new file is made by mkostemp in the target's directory, so it never takes the name of a
// file already there; it is unlinked again whenever it does not become the target.
BesideCopy copy_beside(int source, const struct stat& source_status, const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string directory =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string temporary = directory + ".copy-XXXXXX";
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) return BesideCopy::no_room;
    bool copied = copy_file_bytes(source, out);
    // A full disk has no room for the copy beside the old target, but may have it in its place.
    bool disk_full = !copied && (errno == ENOSPC || errno == EDQUOT);
    copied = copied && fchmod(out, new_file_mode()) == 0 && finish_copy(out, source_status);
    if (::close(out) != 0) copied = false;
    if (!copied) {
        ::unlink(temporary.c_str());
        return disk_full ? BesideCopy::no_room : BesideCopy::failed;
    }
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return BesideCopy::copied;
    ::unlink(temporary.c_str());
    return BesideCopy::no_room;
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
