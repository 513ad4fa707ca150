#include "host/block_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Positioned reads leave the stream's own position and buffer alone, so the same file can
// be written through the stream between two blocks; a signal in the middle only retries.
std::size_t read_block_at(std::FILE* file, std::int64_t offset, std::span<std::uint8_t> into) {
    const int fd = fileno(file);
    std::size_t done = 0;
    while (done < into.size()) {
        ssize_t got = pread(fd, into.data() + done, into.size() - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// fstat asks the file itself: no seek, so the stream's position and buffer stay as they were.
std::int64_t block_file_size(std::FILE* file) {
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
}
