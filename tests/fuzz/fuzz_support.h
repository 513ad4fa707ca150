// What every fuzz target shares: a scratch directory to stand in for the board, the
// bytes of an input written as one of the BBS's files, and a check that stops the run.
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
