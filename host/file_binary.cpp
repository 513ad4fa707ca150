// Binary files of the board opened as streams, read and written at offsets within their size.
#include "host/file_binary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>

#include "host/file_ordinary.h"

namespace {

// The bytes that may be read from an offset: all that were asked for, fewer toward the size
// at opening.
std::size_t readable_count(const OpenFile& file, std::int64_t offset, std::size_t wanted) {
    if (offset >= file.readable_bytes) return 0;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(wanted), file.readable_bytes - offset));
}

struct OpenMode {
    int flags = 0;          // for open(): the access and, for "w" and "a", O_CREAT
    bool truncate = false;  // "w": emptied once it is known to be an ordinary file
    std::string stdio;      // for fdopen, without DOS's "t" and "b"
};

// The open() flags of a stdio or DOS mode ("rb", "rb+", "wt", "a+", ...), where text and binary
// are the same; nothing for another mode.
std::optional<OpenMode> open_mode(std::string_view mode) {
    OpenMode open;
    for (char c : mode) {
        if (c != 't' && c != 'b') open.stdio += c;
    }
    bool update = mode.find('+') != std::string_view::npos;
    switch (mode.empty() ? '\0' : mode.front()) {
        case 'r':
            open.flags = update ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            open.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
            open.truncate = true;
            break;
        case 'a':
            open.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            return std::nullopt;
    }
    return open;
}

// Closes a descriptor that did not become a stream.
FileHandle refuse(int fd) {
    close(fd);
    return FileHandle();
}

}  // namespace

void FileCloser::operator()(OpenFile* file) const {
    std::fclose(file->stream);
    delete file;
}

// Opens a DOS path for binary access when it names an ordinary file; nothing of a file that is
// not one is truncated.
FileHandle open_binary(std::string_view dos_path, const char* mode) {
    std::optional<OpenMode> open_as = open_mode(mode);
    if (!open_as) return FileHandle();
    OrdinaryFile opened = open_ordinary_file(dos_path, open_as->flags);
    if (opened.fd < 0) return FileHandle();
    if (open_as->truncate && ftruncate(opened.fd, 0) != 0) return refuse(opened.fd);
    std::FILE* file = fdopen(opened.fd, open_as->stdio.c_str());
    if (file == nullptr) return refuse(opened.fd);
    return FileHandle(open_as->truncate ? new OpenFile{file, 0, true}
                                        : new OpenFile{file, opened.identity.size, false});
}

// The size of an open file, leaving its position where it was; -1 when it cannot be told.
std::int64_t file_size(OpenFile* opened) {
    std::FILE* file = opened->stream;
    off_t was = ftello(file);
    if (was < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file);
    if (fseeko(file, was, SEEK_SET) != 0) return -1;
    return static_cast<std::int64_t>(size);
}

std::int64_t readable_file_size(const OpenFile* file) {
    return file->readable_bytes;
}

// Reads from an offset into the bytes given; the count is short at the end of the file, or
// of the size it had when it was opened.
std::size_t read_at(OpenFile* file, std::int64_t offset, std::span<std::uint8_t> into) {
    if (fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(into.data(), 1, readable_count(*file, offset, into.size()), file->stream);
}

// Writes the bytes at an offset and flushes them, so a record is on disk before the next step.
// A write-back into a file that has become shorter than the fields it writes is not made: it
// would fill the missing part with bytes nobody wrote. Only a file the door creates grows.
bool write_at(OpenFile* opened, std::int64_t offset, std::span<const std::uint8_t> bytes) {
    auto end = offset + static_cast<std::int64_t>(bytes.size());
    std::FILE* file = opened->stream;
    if (!opened->created) {
        struct stat status;
        if (fstat(fileno(file), &status) != 0) return false;
        if (static_cast<std::int64_t>(status.st_size) < end) return false;
    }
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    if (std::fflush(file) != 0) return false;
    opened->readable_bytes = std::max(opened->readable_bytes, end);
    return true;
}

// The little-endian word at a byte offset of a record.
std::uint16_t read_u16le(std::span<const std::uint8_t> bytes, std::size_t at) {
    assert(at + 2 <= bytes.size());
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Stores a word little-endian at a byte offset of a record.
void put_u16le(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    assert(at + 2 <= bytes.size());
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
