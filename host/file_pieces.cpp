// DOS text read in pieces from blocks of the file: the line ends and the Ctrl-Z.
#include "host/file_pieces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>

namespace {

constexpr std::size_t block_bytes = 256 * 1024;  // read ahead at a time
constexpr char ctrl_z = 26;                      // DOS's end of a text file

// A block that holds the rest of a small file, and the bytes wanted: one read takes it whole
// without a large buffer for a short list. A block already at its full size stays.
void size_block(TextPieces& pieces, const BlockSource& source, std::size_t wanted) {
    if (pieces.block.size() >= block_bytes) return;
    const std::int64_t rest = std::max<std::int64_t>(source.size - pieces.offset, 0);
    const auto room = static_cast<std::size_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(pieces.end) + rest, static_cast<std::int64_t>(wanted),
        static_cast<std::int64_t>(block_bytes)));
    if (room > pieces.block.size()) pieces.block.resize(room);
}

// Moves what is left to the front and reads on, until the block holds at least `wanted`
// bytes or the file has ended; a Ctrl-Z cuts the file short where it stands.
void fill(TextPieces& pieces, const BlockSource& source, std::size_t wanted) {
    if (pieces.ended || pieces.end - pieces.begin >= wanted) return;
    if (pieces.begin > 0) {
        std::memmove(pieces.block.data(), pieces.block.data() + pieces.begin,
                     pieces.end - pieces.begin);
        pieces.end -= pieces.begin;
        pieces.begin = 0;
    }
    size_block(pieces, source, wanted);
    while (!pieces.ended && pieces.end < wanted) {
        char* fresh = pieces.block.data() + pieces.end;
        const std::size_t got = read_block_at(
            source, pieces.offset,
            std::span(reinterpret_cast<std::uint8_t*>(fresh), pieces.block.size() - pieces.end));
        if (got == 0) {
            pieces.ended = true;
            break;
        }
        pieces.end += got;
        pieces.offset += static_cast<std::int64_t>(got);
        if (void* stop = std::memchr(fresh, ctrl_z, got)) {
            pieces.end = static_cast<std::size_t>(static_cast<char*>(stop) - pieces.block.data());
            pieces.ended = true;
        }
    }
}

}  // namespace

// The file is read no further than the size it had when it was opened. Its block is sized at
// the first read, to the file's size up to a whole block: an empty log costs no block at all.
std::optional<PieceReader> open_piece_reader(std::string_view dos_path) {
    BlockFile file = open_block_file(dos_path);
    if (!file) return std::nullopt;
    PieceReader reader;
    reader.file = std::move(file);
    return reader;
}

std::optional<std::string_view> next_piece(PieceReader& reader, std::size_t max_chars) {
    return next_text_piece(reader.pieces, reader.file.source(), max_chars);
}

// The piece that fgets would give: up to the first line feed, or max_chars characters, where
// a CR LF is one character and a CR that is the last character keeps the LF behind it.
std::optional<std::string_view> next_text_piece(TextPieces& pieces, const BlockSource& source,
                                                std::size_t max_chars) {
    assert(max_chars > 0 && max_chars < block_bytes);
    fill(pieces, source, max_chars + 1);
    std::size_t available = pieces.end - pieces.begin;
    if (available == 0) return std::nullopt;
    char* start = pieces.block.data() + pieces.begin;
    std::size_t look = available < max_chars + 1 ? available : max_chars + 1;
    const void* found = std::memchr(start, '\n', look);
    std::size_t raw = look < max_chars ? look : max_chars;
    std::size_t chars = raw;
    if (found != nullptr) {
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        bool after_cr = at > 0 && start[at - 1] == '\r';
        if (at < max_chars || after_cr) {
            raw = at + 1;
            chars = raw;
            if (after_cr) {
                // CR LF becomes one line feed, written over the CR.
                start[at - 1] = '\n';
                chars = at;
            }
        }
    }
    pieces.begin += raw;
    return std::string_view(start, chars);
}

// What was read ahead is dropped with the rest of the file.
void end_text_pieces(TextPieces& pieces) {
    pieces.begin = pieces.end;
    pieces.ended = true;
}
