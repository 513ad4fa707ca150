// The user file's blocks read to page boundaries, with the tail of a block carried over so
// that no record, and no name, is handed out cut.
#include "bbsfiles/user_file_blocks.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>

namespace {

// At most the start of a record that the block's end cut: every field lies within its record.
constexpr std::size_t carried_greatest_bytes = user_record_bytes;

// Each block is read to a page boundary, the carried bytes just before it. The file's blocks
// start on page boundaries too, so the kernel copies page to page: a buffer a few bytes off a
// page boundary, wherever the heap happens to place it, makes some processors copy at a
// third of the speed.
constexpr std::size_t page_bytes = 4096;
constexpr std::size_t carried_room =
    (carried_greatest_bytes + page_bytes - 1) / page_bytes * page_bytes;

}  // namespace

// The file is read no further than its size when it was opened: one that another program keeps
// growing still ends.
UserFileBlocks start_user_blocks(const BlockSource& file) {
    UserFileBlocks blocks;
    blocks.file = file;
    blocks.size = std::max<std::int64_t>(file.size, 0);
    // A small file needs no more room than itself; the bytes are written before they are read.
    const auto block =
        static_cast<std::size_t>(std::min<std::int64_t>(user_block_bytes, blocks.size));
    // An ordinary allocation, a page larger, aligned by hand: the allocator then reuses the
    // same memory pass after pass, where an aligned allocation of this size is mapped afresh.
    blocks.buffer =
        std::make_unique_for_overwrite<std::uint8_t[]>(carried_room + block + page_bytes);
    const auto address = reinterpret_cast<std::uintptr_t>(blocks.buffer.get());
    blocks.room = blocks.buffer.get() + (page_bytes - address % page_bytes) % page_bytes;
    blocks.held_from = blocks.held_to = carried_room;
    return blocks;
}

// The whole records of the buffer are handed out; the start of one that the block's end cut
// goes on to the next block.
bool next_user_block(UserFileBlocks& blocks) {
    blocks.first_record += static_cast<std::int64_t>(blocks.record_count);
    const std::size_t carried = blocks.held() - blocks.taken;
    assert(carried <= carried_room);
    std::memmove(blocks.room + carried_room - carried,
                 blocks.room + blocks.held_from + blocks.taken, carried);
    blocks.held_from = carried_room - carried;
    blocks.held_to = carried_room;
    blocks.taken = 0;
    blocks.record_count = 0;

    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(user_block_bytes, blocks.size - blocks.read_to));
    if (wanted > 0) {
        std::size_t got = read_block_at(blocks.file, blocks.read_to,
                                        std::span(blocks.room + carried_room, wanted));
        blocks.read_to += static_cast<std::int64_t>(got);
        blocks.held_to += got;
        // A file cut short while it is read, or a read error, ends it where the reading stopped.
        if (got < wanted) blocks.size = blocks.read_to;
    }

    const std::size_t whole = blocks.held() / user_record_bytes;
    blocks.record_count = whole;
    blocks.taken = whole * user_record_bytes;
    return whole > 0;
}
