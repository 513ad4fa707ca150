// The user file read from its start in large blocks: whole records handed out where they
// lie in memory, the bytes of a record cut by a block's end carried over to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bbsfiles/user_record.h"
#include "host/file_blocks.h"

constexpr std::size_t user_block_bytes = 1024 * 1024;  // bytes asked of the file per read

struct UserFileBlocks {
    BlockSource file;          // read no further than its size
    std::int64_t size = 0;     // bytes; the file's size, less when it is cut short while read
    std::int64_t read_to = 0;  // offset of the first byte not yet read
    std::unique_ptr<std::uint8_t[]> buffer;
    // In the buffer: the bytes carried over, then one block from a page boundary.
    std::uint8_t* room = nullptr;
    std::size_t held_from = 0;      // the first byte of the file the room holds
    std::size_t held_to = 0;        // past the last one
    std::size_t taken = 0;          // bytes from held_from handed out as the current records
    std::int64_t first_record = 0;  // number of the current block's first record
    std::size_t record_count = 0;   // whole records in the current block

    const std::uint8_t* records() const { return room + held_from; }
    std::size_t held() const { return held_to - held_from; }
};

// The blocks before the first record; reads nothing.
UserFileBlocks start_user_blocks(const BlockSource& file);
// True with the next records in the block (at least one), each whole in the buffer; false after
// the last whole record.
bool next_user_block(UserFileBlocks& blocks);

// Hands visit(record bytes, record number) every whole record in file order, until visit returns
// false; a partial last record is no record. Every field a visit reads lies within its record's
// user_record_bytes. False when visit stopped the walk.
template <class Visit>
bool walk_user_records(const BlockSource& file, Visit&& visit) {
    UserFileBlocks blocks = start_user_blocks(file);
    while (next_user_block(blocks)) {
        const std::uint8_t* record = blocks.records();
        for (std::size_t i = 0; i < blocks.record_count; ++i) {
            if (!visit(record, blocks.first_record + static_cast<std::int64_t>(i))) return false;
            record += user_record_bytes;
        }
    }
    return true;
}
