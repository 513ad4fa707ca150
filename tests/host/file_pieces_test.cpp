/*
 * Compares two production readers of text pieces with a third, plain model that works on the bytes
 * in memory. A test writes bytes to a temporary file, reads it back through the PieceReader and
 * through a TextFile, and expects both lists to equal the model's. The model opens no file, so an
 * error shared by the two readers still shows. Short hand-made cases aim at the limits of a piece,
 * a large generated file at the reader's blocks, and a last test at a file that changes after it
 * was opened.
 */
#include "host/file_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

// The pieces that DOS's text-mode fgets with room for max_chars characters gives of the bytes,
// taken one byte at a time: CR LF is one "\n", a Ctrl-Z ends the file.
std::vector<std::string> pieces_by_bytes(std::string_view bytes, std::size_t max_chars) {
    // Without a Ctrl-Z, find gives npos and substr keeps all the bytes.
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::string piece;
        // The limit counts characters after translation, so a CR LF takes one place, not two.
        // max_chars must be at least 1: with 0 this loop would take no byte and the outer one
        // would never end.
        while (piece.size() < max_chars && at < bytes.size()) {
            char c = bytes[at++];
            // A CR that is the last byte, or that stood just before the Ctrl-Z cut off above, has
            // no LF to join and stays a CR. In "\r\r\n" the first CR stays and only the second
            // becomes part of the "\n".
            if (c == '\r' && at < bytes.size() && bytes[at] == '\n') {
                c = '\n';
                ++at;
            }
            piece += c;
            if (c == '\n') break;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

// Every piece of the file as read_text_piece gives it from a block of the file's own size.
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
        // The strings own their bytes, because the reader that gave the views ends with this
        // function.
        pieces.emplace_back(*piece);
    }
    return pieces;
}

// Both ways into the reader, the system log's large blocks and a list's block of its own size,
// give the pieces that fgets gives.
TEST(PieceReader, GivesThePiecesOfATextModeFgets) {
    TempDir dir;
    // At a limit of 79 the 78 a's and their line end just fit, the 79 b's leave "\n" as a piece of
    // its own, and the 80 c's leave "c\n". The literal with Ctrl-Z is split in two because the
    // "af" after it would otherwise be read as more hex digits.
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
        // In the fourth case "lone CR\rCR LF\n" is 14 characters long: 14 takes it whole, while 13
        // stops right before the CR LF.
        for (std::size_t max : {1u, 2u, 13u, 14u, 79u, 88u}) {
            const std::vector<std::string> expected = pieces_by_bytes(bytes, max);
            EXPECT_EQ(pieces_by_reader(dir / "T.TXT", max), expected) << max << " in " << bytes;
            EXPECT_EQ(pieces_by_text_file(dir / "T.TXT", max), expected) << max << " in " << bytes;
        }
    }
}

TEST(PieceReader, AgreesOnALargeFileOfEveryKindOfLineAcrossItsBlocks) {
    TempDir dir;
    // A fixed seed gives the same file in each run, so a failing piece number can be found again.
    std::mt19937 random(20261219);
    std::string bytes;
    while (bytes.size() < 3 * 1024 * 1024) {
        std::size_t length = random() % 200;
        for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('A' + random() % 26);
        // A lone CR ends no line, so the next run of letters continues it. If that run is empty
        // and ends in "\n", the two meet as one CR LF.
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
        const std::vector<std::string> expected = pieces_by_bytes(bytes, max);
        for (const std::vector<std::string>& read :
             {pieces_by_reader(dir / "BIG.LOG", max), pieces_by_text_file(dir / "BIG.LOG", max)}) {
            // The sizes must agree first, since the loop below uses one index for both lists.
            ASSERT_EQ(read.size(), expected.size());
            for (std::size_t i = 0; i < read.size(); ++i)
                ASSERT_EQ(read[i], expected[i]) << "piece " << i;
        }
    }
}

TEST(PieceReader, ReadsNoFurtherThanTheSizeAtOpeningAndNothingOfAMissingFile) {
    TempDir dir;
    write_file(dir / "GROW.LOG", "first\r\n");
    std::optional<PieceReader> reader = open_piece_reader((dir / "GROW.LOG").string());
    ASSERT_TRUE(reader);
    // The new content starts with the same seven bytes, so the first piece is the same whenever
    // the reader fetches them. The second call is the one that shows whether the size at opening
    // still holds.
    write_file(dir / "GROW.LOG", "first\r\nwritten after the open\r\n");
    EXPECT_EQ(next_piece(*reader, 79), std::optional<std::string_view>("first\n"));
    EXPECT_EQ(next_piece(*reader, 79), std::nullopt);
    EXPECT_FALSE(open_piece_reader((dir / "NONE.LOG").string()));
}

}  // namespace
