#include "host/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// A hard link keeps the bytes exactly and costs nothing; a copy goes through a new file that
// takes the name only once it is complete.
bool duplicate_file(std::string_view from_dos, std::string_view to_dos) {
    std::string from = host_path(from_dos);
    std::string to = host_path(to_dos);
    ::unlink(to.c_str());
    if (::link(from.c_str(), to.c_str()) == 0) return true;

    int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) return false;
    std::string partial = to + ".new";
    int target = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool done = target >= 0 && copy_file_bytes(source, target) && ::fsync(target) == 0;
    if (target >= 0) done = (::close(target) == 0) && done;
    ::close(source);
    done = done && std::rename(partial.c_str(), to.c_str()) == 0;
    if (!done) ::unlink(partial.c_str());
    return done;
}
