// Large blocks of a binary file, read straight from the file into the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "host/file_binary.h"

// Where blocks are read from: a descriptor, and how many of its bytes may be read; a view of
// the handle that keeps the size, made afresh for each read.
struct BlockSource {
    int fd = -1;
    std::int64_t size = 0;
};

// A file open_binary opened, read no further than its readable size. The stream keeps the
// descriptor, and its position and buffer are left alone.
BlockSource stream_blocks(const OpenFile* file);

// A file opened for block reads alone, with no stream: a read-only ordinary file, read no
// further than its size at opening. Closed with the object.
class BlockFile {
   public:
    BlockFile() = default;
    explicit BlockFile(BlockSource source) : source_(source) {}
    BlockFile(BlockFile&& other) noexcept : source_(other.release()) {}
    BlockFile& operator=(BlockFile&& other) noexcept;
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;
    ~BlockFile();

    explicit operator bool() const { return source_.fd >= 0; }
    const BlockSource& source() const { return source_; }

   private:
    BlockSource release();
    BlockSource source_;
};

// Opens a DOS path for block reads; closed (false) when it cannot be opened or is no ordinary
// file. Never waits, close-on-exec.
BlockFile open_block_file(std::string_view dos_path);

// Fills the bytes given from an offset of the source; the count read, fewer only at the
// source's size, the end of the file or on a read error. Waits only for the disk.
std::size_t read_block_at(const BlockSource& source, std::int64_t offset,
                          std::span<std::uint8_t> into);
