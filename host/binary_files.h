// Binary files, read and written byte for byte at given offsets; words are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle open_binary(std::string_view dos_path, const char* mode);  // "rb", "rb+" or "wb"; null when it cannot be opened
std::int64_t file_size(std::FILE* file);                              // the size in bytes, or -1
std::size_t read_at(std::FILE* file, std::int64_t offset, std::span<std::uint8_t> into);  // bytes read, fewer at the end
bool write_at(std::FILE* file, std::int64_t offset, std::span<const std::uint8_t> bytes);  // true when all were written and flushed

std::uint16_t read_u16le(std::span<const std::uint8_t> bytes, std::size_t at);
void put_u16le(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value);
