// The door's one reader of DOS text: CR LF comes back as "\n" and a Ctrl-Z ends the file, in
// pieces as fgets gives them, read front to back in blocks without holding the file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/file_blocks.h"

// How far a text read has come: the block of the file read ahead, and what of it is left.
struct TextPieces {
    std::vector<char> block;  // the bytes read ahead
    std::size_t begin = 0;    // the next unread byte of block
    std::size_t end = 0;      // one past the last byte of block
    std::int64_t offset = 0;  // the file's first byte not yet read into block
    bool ended = false;       // a Ctrl-Z or the end of the file is in block, or was reached
};

// A large text file (the BBS's system log) open for reading in pieces.
struct PieceReader {
    BlockFile file;     // read no further than its size at the open
    TextPieces pieces;  // in blocks of 256 KiB
};

// Opens a text file for reading in pieces; nothing when it cannot be opened.
std::optional<PieceReader> open_piece_reader(std::string_view dos_path);

// The next piece of at most max_chars characters ("\n" for CR LF, counted toward max_chars);
// valid until the next call; nothing at the end of the file. Waits only for the disk.
std::optional<std::string_view> next_piece(PieceReader& reader, std::size_t max_chars);

// The next piece of a text read from the source as next_piece gives it; a small file is read
// into a block of its own size. Waits only for the disk.
std::optional<std::string_view> next_text_piece(TextPieces& pieces, const BlockSource& source,
                                                std::size_t max_chars);

void end_text_pieces(TextPieces& pieces);  // nothing more is read: next_text_piece gives nothing
