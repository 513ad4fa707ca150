// Binary files, read and written byte for byte at given offsets; words are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

// A file the door opened through open_binary: its stream, and how far it may be read.
struct OpenFile {
    std::FILE* stream = nullptr;
    // Its size at opening, raised by the door's own writes: a file another program keeps
    // growing, read to its end, still ends.
    std::int64_t readable_bytes = 0;
    bool created = false;  // opened with "w": the door writes it anew, nothing is written back
};
struct FileCloser {
    void operator()(OpenFile* file) const;  // closes the stream
};
using FileHandle = std::unique_ptr<OpenFile, FileCloser>;

// "rb", "rb+", "wb" or "a+" (DOS's "t" is the same as "b"); null when it cannot be opened or is no
// ordinary file; never waits; close-on-exec
FileHandle open_binary(std::string_view dos_path, const char* mode);
std::int64_t file_size(OpenFile* file);                 // the size in bytes, or -1
std::int64_t readable_file_size(const OpenFile* file);  // its size at opening, raised by its writes
// Bytes read, fewer at the end or the size at opening
std::size_t read_at(OpenFile* file, std::int64_t offset, std::span<std::uint8_t> into);
// True when all were written and flushed; false, writing nothing, when the file does not hold
// the fields (it became shorter); only a file opened with "w" grows
bool write_at(OpenFile* file, std::int64_t offset, std::span<const std::uint8_t> bytes);

std::uint16_t read_u16le(std::span<const std::uint8_t> bytes, std::size_t at);
void put_u16le(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value);
