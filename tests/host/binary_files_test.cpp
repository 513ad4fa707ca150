#include "host/binary_files.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/temp_dir.h"

TEST(OpenBinary, OpensADosNameWhateverItsCaseOnDisk) {
    TempDir dir;
    write_file(dir / "exitinfo.bbs", Bytes{1, 2, 3});
    ChangeDir here(dir.path);
    FileHandle file = open_binary("EXITINFO.BBS", "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(file_size(file.get()), 3);
    EXPECT_FALSE(open_binary("USERS.BBS", "rb"));
}

// A name that climbs with ".." is opened on its drive, never as the host's file.
TEST(OpenBinary, NeverOpensAFileOutsideTheDriveThroughDots) {
    TempDir board;
    TempDir drive;
    std::filesystem::create_directory_symlink(drive.path, board / "C:");
    ChangeDir here(board.path);
    ASSERT_TRUE(std::filesystem::exists("/etc/passwd"));
    const char* climbing = "C:\\FILES\\..\\..\\..\\..\\etc\\passwd";
    EXPECT_FALSE(open_binary(climbing, "rb"));
    std::filesystem::create_directories(drive / "ETC");
    write_file(drive / "ETC" / "PASSWD", Bytes{7, 7});
    FileHandle file = open_binary(climbing, "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(file_size(file.get()), 2);
}

TEST(ReadAt, ReadsFromTheOffsetAndFewerBytesAtTheEnd) {
    TempDir dir;
    write_file(dir / "rec.bin", Bytes{10, 11, 12, 13, 14, 15});
    FileHandle file = open_binary((dir / "rec.bin").string(), "rb");
    ASSERT_TRUE(file);
    std::array<std::uint8_t, 4> into{};
    EXPECT_EQ(read_at(file.get(), 1, into), 4u);
    EXPECT_EQ(into, (std::array<std::uint8_t, 4>{11, 12, 13, 14}));
    EXPECT_EQ(read_at(file.get(), 4, into), 2u);
    EXPECT_EQ(into[0], 14);
    EXPECT_EQ(into[1], 15);
    EXPECT_EQ(read_at(file.get(), 6, into), 0u);
    // The read does not depend on where an earlier one left the stream.
    EXPECT_EQ(read_at(file.get(), 0, into), 4u);
    EXPECT_EQ(into[0], 10);
}

TEST(WriteAt, WritesInPlaceAndFlushesBeforeTheFileIsClosed) {
    TempDir dir;
    write_file(dir / "rec.bin", Bytes{0, 0, 0, 0, 0, 0});
    FileHandle file = open_binary((dir / "rec.bin").string(), "rb+");
    ASSERT_TRUE(file);
    const std::array<std::uint8_t, 2> word{0xCD, 0xAB};
    EXPECT_TRUE(write_at(file.get(), 2, word));
    EXPECT_EQ(read_file(dir / "rec.bin"), (Bytes{0, 0, 0xCD, 0xAB, 0, 0}));
    EXPECT_TRUE(write_at(file.get(), 8, word));
    EXPECT_EQ(read_file(dir / "rec.bin"), (Bytes{0, 0, 0xCD, 0xAB, 0, 0, 0, 0, 0xCD, 0xAB}));
    EXPECT_EQ(file_size(file.get()), 10);
}

TEST(WriteAt, FailsOnAFileOpenedForReading) {
    TempDir dir;
    write_file(dir / "rec.bin", Bytes{1, 2});
    FileHandle file = open_binary((dir / "rec.bin").string(), "rb");
    ASSERT_TRUE(file);
    const std::array<std::uint8_t, 1> byte{9};
    EXPECT_FALSE(write_at(file.get(), 0, byte));
    EXPECT_EQ(read_file(dir / "rec.bin"), (Bytes{1, 2}));
}

TEST(BinaryFiles, ReachOffsetsBeyondFourGibibytes) {
    TempDir dir;
    FileHandle file = open_binary((dir / "big.bin").string(), "wb");
    ASSERT_TRUE(file);
    constexpr std::int64_t far = (std::int64_t{5} << 30) + 7;  // bytes; the file stays sparse
    const std::array<std::uint8_t, 3> tail{7, 8, 9};
    ASSERT_TRUE(write_at(file.get(), far, tail));
    EXPECT_EQ(file_size(file.get()), far + 3);
    file.reset();

    FileHandle again = open_binary((dir / "big.bin").string(), "rb");
    ASSERT_TRUE(again);
    std::array<std::uint8_t, 4> into{};
    EXPECT_EQ(read_at(again.get(), far - 1, into), 4u);
    EXPECT_EQ(into, (std::array<std::uint8_t, 4>{0, 7, 8, 9}));
}

TEST(LittleEndianWords, ReadAndPutTheLowByteFirst) {
    const Bytes record{0x34, 0x12, 0xFF, 0xFE};
    EXPECT_EQ(read_u16le(record, 0), 0x1234);
    EXPECT_EQ(read_u16le(record, 1), 0xFF12);
    EXPECT_EQ(read_u16le(record, 2), 0xFEFF);

    Bytes out{0xAA, 0xAA, 0xAA, 0xAA};
    put_u16le(out, 1, 0xBEEF);
    EXPECT_EQ(out, (Bytes{0xAA, 0xEF, 0xBE, 0xAA}));
    put_u16le(out, 2, 0);
    EXPECT_EQ(out, (Bytes{0xAA, 0xEF, 0, 0}));
}
