#include "host/file_binary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

#include "host/file_blocks.h"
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

// Among names that differ only in case the exact one is opened, else the first in byte order;
// a mode that may create the file writes that one too, never a new file in the caller's case.
TEST(OpenBinary, OpensTheExactNameElseTheFirstInByteOrderAndCreatesNoCaseTwin) {
    TempDir dir;
    write_file(dir / "users.bbs", Bytes{1});
    write_file(dir / "USERS.BBS", Bytes{2});
    write_file(dir / "Users.bbs", Bytes{3});
    ChangeDir here(dir.path);
    auto first_byte = [](const char* name, const char* mode) {
        FileHandle file = open_binary(name, mode);
        std::array<std::uint8_t, 1> into{};
        if (!file || read_at(file.get(), 0, into) != 1) return -1;
        return static_cast<int>(into[0]);
    };
    EXPECT_EQ(first_byte("Users.bbs", "rb"), 3);
    EXPECT_EQ(first_byte("users.bbs", "rb+"), 1);
    EXPECT_EQ(first_byte("uSERS.bbs", "rb"), 2);
    EXPECT_EQ(first_byte("USERS.bbs", "a+"), 2);
    FileHandle created = open_binary("usERS.BBS", "wb");
    ASSERT_TRUE(created);
    created.reset();
    EXPECT_EQ(std::filesystem::file_size(dir / "USERS.BBS"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "usERS.BBS"));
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
    // Fields beyond the end are no write-back: the gap would hold bytes nobody wrote.
    EXPECT_FALSE(write_at(file.get(), 8, word));
    EXPECT_FALSE(write_at(file.get(), 5, word));
    EXPECT_EQ(read_file(dir / "rec.bin"), (Bytes{0, 0, 0xCD, 0xAB, 0, 0}));
    EXPECT_EQ(file_size(file.get()), 6);
}

// A file the door creates grows with what it writes, wherever it writes it.
TEST(WriteAt, ExtendsAFileTheDoorCreates) {
    TempDir dir;
    FileHandle file = open_binary((dir / "rec.bin").string(), "wb");
    ASSERT_TRUE(file);
    const std::array<std::uint8_t, 2> word{0xCD, 0xAB};
    EXPECT_TRUE(write_at(file.get(), 2, word));
    EXPECT_TRUE(write_at(file.get(), 4, word));
    EXPECT_EQ(read_file(dir / "rec.bin"), (Bytes{0, 0, 0xCD, 0xAB, 0xCD, 0xAB}));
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

namespace {

// Ends the test program when an open waits where it must not, rather than hanging the suite.
struct NoWaitAllowed {
    NoWaitAllowed() { alarm(10); }
    ~NoWaitAllowed() { alarm(0); }
};

struct NotOrdinaryCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

const NotOrdinaryCase not_ordinary_cases[] = {
    {"FIFO", [](const std::filesystem::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    {"link to /dev/zero",
     [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); }},
    {"link to /dev/null",
     [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/null", at); }},
    {"directory", [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }},
    {"link to a FIFO",
     [](const std::filesystem::path& at) {
         ASSERT_EQ(mkfifo((at.string() + ".pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink(at.filename().string() + ".pipe", at);
     }},
};

}  // namespace

// Only an ordinary file is opened: a FIFO, a device or a directory in its place is a file
// that cannot be opened, in every mode and for block reads, at once, and is left as it was.
TEST(OpenBinary, OpensNothingButAnOrdinaryFileAndNeverWaits) {
    for (const NotOrdinaryCase& c : not_ordinary_cases) {
        TempDir dir;
        c.make(dir / "USERS.BBS");
        ChangeDir here(dir.path);
        NoWaitAllowed guard;
        for (const char* mode : {"rb", "rb+", "wb", "a+"}) {
            EXPECT_FALSE(open_binary("USERS.BBS", mode)) << c.name << " " << mode;
        }
        EXPECT_FALSE(open_block_file("USERS.BBS")) << c.name << " for block reads";
        EXPECT_FALSE(std::filesystem::is_regular_file(dir / "USERS.BBS")) << c.name;
    }
}

// A file that another program keeps growing is read no further than its size at opening.
TEST(ReadAt, ReadsNoFurtherThanTheSizeAtOpening) {
    TempDir dir;
    write_file(dir / "users.bbs", Bytes{1, 2, 3, 4});
    FileHandle file = open_binary((dir / "users.bbs").string(), "rb");
    ASSERT_TRUE(file);
    write_file(dir / "users.bbs", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    std::array<std::uint8_t, 4> into{};
    EXPECT_EQ(read_at(file.get(), 2, into), 2u);
    EXPECT_EQ(read_at(file.get(), 4, into), 0u);
    EXPECT_EQ(readable_file_size(file.get()), 4);
}

// What the door wrote into a file itself it reads back, past the size at opening.
TEST(ReadAt, ReadsBackWhatTheDoorWroteBeyondTheSizeAtOpening) {
    TempDir dir;
    FileHandle file = open_binary((dir / "RA-UDUP.DAT").string(), "wb+");
    ASSERT_TRUE(file);
    const std::array<std::uint8_t, 3> bytes{7, 8, 9};
    ASSERT_TRUE(write_at(file.get(), 0, bytes));
    std::array<std::uint8_t, 3> into{};
    EXPECT_EQ(read_at(file.get(), 0, into), 3u);
    EXPECT_EQ(into, bytes);
}

struct ShortenedCase {
    const char* name;
    std::size_t cut_to;   // bytes left by another program after the door read the file
    std::int64_t offset;  // where the door writes two bytes
    bool written;
};

// A write-back into a file that became shorter than the fields it writes is not made: it
// would fill the missing bytes with zeros nobody wrote.
TEST(WriteAt, WritesNothingIntoAFileThatBecameShorterThanTheFields) {
    const ShortenedCase cases[] = {
        {"whole", 10, 8, true},
        {"emptied", 0, 8, false},
        {"cut before the fields", 5, 8, false},
        {"cut inside the fields", 9, 8, false},
        {"cut after the fields", 9, 2, true},
        {"fields past the end", 10, 10, false},
    };
    for (const ShortenedCase& c : cases) {
        TempDir dir;
        write_file(dir / "exitinfo.bbs", Bytes(10, 0x55));
        FileHandle file = open_binary((dir / "exitinfo.bbs").string(), "rb+");
        ASSERT_TRUE(file);
        ASSERT_EQ(truncate((dir / "exitinfo.bbs").c_str(), static_cast<off_t>(c.cut_to)), 0);
        const std::array<std::uint8_t, 2> word{0xCD, 0xAB};
        EXPECT_EQ(write_at(file.get(), c.offset, word), c.written) << c.name;
        Bytes expected(c.cut_to, 0x55);
        if (c.written) {
            expected[static_cast<std::size_t>(c.offset)] = 0xCD;
            expected[static_cast<std::size_t>(c.offset) + 1] = 0xAB;
        }
        EXPECT_EQ(read_file(dir / "exitinfo.bbs"), expected) << c.name;
    }
}
