#include "host/file_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "host/file_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using Four = std::array<std::uint8_t, 4>;

}  // namespace

// A file opened for block reads is found whatever its case, and is read no further than its
// size at opening even while another program keeps writing it.
TEST(BlockFile, ReadsNoFurtherThanTheSizeAtOpening) {
    TempDir dir;
    write_file(dir / "users.bbs", Bytes{1, 2, 3, 4, 5, 6});
    ChangeDir here(dir.path);
    BlockFile file = open_block_file("USERS.BBS");
    ASSERT_TRUE(file);
    EXPECT_EQ(file.source().size, 6);
    write_file(dir / "users.bbs", Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    Four into{};
    EXPECT_EQ(read_block_at(file.source(), 0, into), 4u);
    EXPECT_EQ(into, (Four{9, 9, 9, 9}));
    EXPECT_EQ(read_block_at(file.source(), 4, into), 2u);
    EXPECT_EQ(read_block_at(file.source(), 6, into), 0u);
    EXPECT_FALSE(open_block_file("LASTCALL.BBS"));
}

// Moving the file hands its descriptor on: the one left behind closes nothing.
TEST(BlockFile, MovingKeepsTheFileOpenInItsNewOwner) {
    TempDir dir;
    write_file(dir / "USERS.BBS", Bytes{1, 2, 3, 4});
    ChangeDir here(dir.path);
    BlockFile moved;
    {
        BlockFile first = open_block_file("USERS.BBS");
        ASSERT_TRUE(first);
        moved = std::move(first);
        EXPECT_FALSE(first);
    }
    Four into{};
    ASSERT_TRUE(moved);
    EXPECT_EQ(read_block_at(moved.source(), 0, into), 4u);
    EXPECT_EQ(into, (Four{1, 2, 3, 4}));
}

// Blocks of a stream the door writes through: what it wrote past the size at opening is read,
// another program's growth is not, and the stream's own position stays where it was.
TEST(StreamBlocks, ReadTheStreamsReadableBytesAndLeaveItsPositionAlone) {
    TempDir dir;
    FileHandle file = open_binary((dir / "USERS.BBS").string(), "wb+");
    ASSERT_TRUE(file);
    const std::array<std::uint8_t, 4> written{1, 2, 7, 8};
    ASSERT_TRUE(write_at(file.get(), 0, written));
    ASSERT_EQ(std::fseek(file->stream, 1, SEEK_SET), 0);
    Four into{};
    EXPECT_EQ(read_block_at(stream_blocks(file.get()), 0, into), 4u);
    EXPECT_EQ(into, (Four{1, 2, 7, 8}));
    EXPECT_EQ(std::ftell(file->stream), 1);
    write_file(dir / "USERS.BBS", Bytes{1, 2, 7, 8, 5, 5});
    EXPECT_EQ(stream_blocks(file.get()).size, 4);
    EXPECT_EQ(read_block_at(stream_blocks(file.get()), 2, into), 2u);
}
