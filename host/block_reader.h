// Large blocks of an open binary file, read straight from the file into the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

// Fills the bytes given from an offset of the file, bypassing its stream buffer; the count
// read, fewer only at the end of the file or on a read error. Waits only for the disk.
std::size_t read_block_at(std::FILE* file, std::int64_t offset, std::span<std::uint8_t> into);

// The file's size in bytes as the file system tells it, without touching the stream; -1 when
// it cannot be told.
std::int64_t block_file_size(std::FILE* file);
