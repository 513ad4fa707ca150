// The stamp a benchmark leaves in a board it wrote whole, naming its sizes, so that a later run
// of the same sizes uses the board as it stands and a run of other sizes writes it anew.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// True when the board was written whole with the sizes the stamp names.
inline bool board_written(const std::filesystem::path& board, const std::string& stamp) {
    std::ifstream in(board / "complete.stamp", std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.is_open() && held == stamp;
}

// Marks the board written whole with the sizes the stamp names.
inline void mark_board_written(const std::filesystem::path& board, const std::string& stamp) {
    std::ofstream(board / "complete.stamp", std::ios::binary | std::ios::trunc) << stamp;
}
