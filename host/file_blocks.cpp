// Block reads of a file by pread, no further than its readable size.
#include "host/file_blocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/file_binary.h"
#include "host/file_ordinary.h"

// No seek: the stream's position and buffer stay as they were.
BlockSource stream_blocks(const OpenFile* file) {
    return BlockSource{fileno(file->stream), file->readable_bytes};
}

BlockFile& BlockFile::operator=(BlockFile&& other) noexcept {
    if (this != &other) {
        if (source_.fd >= 0) close(source_.fd);
        source_ = other.release();
    }
    return *this;
}

BlockFile::~BlockFile() {
    if (source_.fd >= 0) close(source_.fd);
}

BlockSource BlockFile::release() {
    BlockSource kept = source_;
    source_ = BlockSource{};
    return kept;
}

BlockFile open_block_file(std::string_view dos_path) {
    OrdinaryFile opened = open_ordinary_file(dos_path, O_RDONLY);
    if (opened.fd < 0) return BlockFile();
    return BlockFile(BlockSource{opened.fd, opened.identity.size});
}

// Positioned reads leave a stream's own position and buffer alone, so the same file can be
// written through the stream between two blocks; a signal in the middle only retries.
std::size_t read_block_at(const BlockSource& source, std::int64_t offset,
                          std::span<std::uint8_t> into) {
    if (offset >= source.size) return 0;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(into.size()), source.size - offset));
    std::size_t done = 0;
    while (done < wanted) {
        ssize_t got = pread(source.fd, into.data() + done, wanted - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
