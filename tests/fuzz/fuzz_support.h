// What every fuzz target shares: a scratch directory to stand in for the board, the
// bytes of an input written as one of the BBS's files, a check that stops the run, and the
// independent readings of bytes and paths that the targets' models are made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Makes a fresh directory under the temporary directory the current one for the whole run,
// removed at exit; the door's local screen (standard output) goes to /dev/null.
const std::filesystem::path& enter_scratch_directory();

// Writes the bytes as the named file, replacing what was there.
void write_scratch_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file, or empty when it cannot be read.
std::string read_scratch_file(const std::filesystem::path& path);

// Reports a broken property with the input's bytes and aborts, so that libFuzzer keeps the input.
void fuzz_check(bool holds, std::string_view what);

// The input as the bytes of a string.
inline std::string_view input_bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text a DOS text-mode read gives of the bytes: up to the first Ctrl-Z, CR LF as "\n".
std::string as_read(std::string_view bytes);

// The text with every "\n" written as CR LF, as a DOS text-mode write gives it.
std::string with_crlf(std::string_view text);

// The length-prefixed string of the field of field_bytes (length byte included) at an offset of
// the bytes: no more characters than the field holds, cut where the bytes end; empty past them.
std::string pstring_at(std::string_view bytes, std::size_t at, std::size_t field_bytes);

// The little-endian word at an offset of the bytes (both bytes must lie within them).
std::uint16_t word_at(std::string_view bytes, std::size_t at);

// True when the path lies in the folder or is the folder itself, component by component.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);
