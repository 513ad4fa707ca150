#include "host/binary_files.h"

#include <sys/types.h>

#include <cassert>

#include "host/dos_paths.h"

// Opens a DOS path for binary access; null when it cannot be opened.
FileHandle open_binary(std::string_view dos_path, const char* mode) {
    return FileHandle(std::fopen(host_path(dos_path).c_str(), mode));
}

// The size of an open file, leaving its position where it was; -1 when it cannot be told.
std::int64_t file_size(std::FILE* file) {
    off_t was = ftello(file);
    if (was < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file);
    if (fseeko(file, was, SEEK_SET) != 0) return -1;
    return static_cast<std::int64_t>(size);
}

// Reads from an offset into the bytes given; the count is short at the end of the file.
std::size_t read_at(std::FILE* file, std::int64_t offset, std::span<std::uint8_t> into) {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(into.data(), 1, into.size(), file);
}

// Writes the bytes at an offset and flushes them, so a record is on disk before the next step.
bool write_at(std::FILE* file, std::int64_t offset, std::span<const std::uint8_t> bytes) {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    return std::fflush(file) == 0;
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
