#include "host/piece_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/text_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Every piece of the file as the byte-by-byte text reader gives it.
std::vector<std::string> pieces_by_text_file(const std::filesystem::path& path,
                                             std::size_t max_chars) {
    std::vector<std::string> pieces;
    std::optional<TextFile> text = open_text(path.string(), "rt");
    if (!text) return pieces;
    while (std::optional<std::string> piece = read_text_piece(*text, max_chars))
        pieces.push_back(*piece);
    return pieces;
}

std::vector<std::string> pieces_by_reader(const std::filesystem::path& path,
                                          std::size_t max_chars) {
    std::vector<std::string> pieces;
    std::optional<PieceReader> reader = open_piece_reader(path.string());
    if (!reader) return pieces;
    while (std::optional<std::string_view> piece = next_piece(*reader, max_chars)) {
        pieces.emplace_back(*piece);
    }
    return pieces;
}

TEST(PieceReader, GivesTheSamePiecesAsTheTextReader) {
    TempDir dir;
    const std::string cases[] = {
        "",
        "one line\r\n",
        "no line end",
        "lone LF\nlone CR\rCR LF\r\nCR CR LF\r\r\n",
        std::string(78, 'a') + "\r\n" + std::string(79, 'b') + "\r\n" + std::string(80, 'c') +
            "\r\n",
        std::string(78, 'a') + "\r" + std::string(5, 'x') + "\r\n",
        "before\r\nctrl-z\x1a"
        "after it, never read\r\n",
        "ends in CR\r",
    };
    for (const std::string& bytes : cases) {
        write_file(dir / "T.TXT", std::string_view(bytes));
        for (std::size_t max : {1u, 2u, 13u, 14u, 79u, 88u}) {
            EXPECT_EQ(pieces_by_reader(dir / "T.TXT", max), pieces_by_text_file(dir / "T.TXT", max))
                << max << " in " << bytes;
        }
    }
}

TEST(PieceReader, AgreesOnALargeFileOfEveryKindOfLineAcrossItsBlocks) {
    TempDir dir;
    std::mt19937 random(20261219);
    std::string bytes;
    while (bytes.size() < 3 * 1024 * 1024) {
        std::size_t length = random() % 200;
        for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('A' + random() % 26);
        switch (random() % 5) {
            case 0:
                bytes += "\n";
                break;
            case 1:
                bytes += "\r";
                break;
            default:
                bytes += "\r\n";
                break;
        }
    }
    write_file(dir / "BIG.LOG", std::string_view(bytes));
    for (std::size_t max : {79u, 88u}) {
        std::vector<std::string> fast = pieces_by_reader(dir / "BIG.LOG", max);
        std::vector<std::string> plain = pieces_by_text_file(dir / "BIG.LOG", max);
        ASSERT_EQ(fast.size(), plain.size());
        for (std::size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], plain[i]) << "piece " << i;
    }
}

TEST(PieceReader, ReadsNoFurtherThanTheSizeAtOpeningAndNothingOfAMissingFile) {
    TempDir dir;
    write_file(dir / "GROW.LOG", "first\r\n");
    std::optional<PieceReader> reader = open_piece_reader((dir / "GROW.LOG").string());
    ASSERT_TRUE(reader);
    write_file(dir / "GROW.LOG", "first\r\nwritten after the open\r\n");
    EXPECT_EQ(next_piece(*reader, 79), std::optional<std::string_view>("first\n"));
    EXPECT_EQ(next_piece(*reader, 79), std::nullopt);
    EXPECT_FALSE(open_piece_reader((dir / "NONE.LOG").string()));
}

}  // namespace
