/*
 * Pins down how text files are opened, read in pieces and written, by putting known bytes on disk
 * and comparing what comes back. Reading goes through open_text and repeated calls of
 * read_text_piece until it gives nothing; writing goes through write_text, after which the raw
 * bytes of the file are checked. Several tests let a second descriptor append to the file while
 * the first is open, to fix where reading ends and where writing lands. Others check which names
 * and kinds of file can be opened at all.
 */
#include "host/file_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tests/support/temp_dir.h"

namespace {

const char* const real_files_bbs = FILEWARDEN_SOURCE_DIR "/tests/fixtures/real-world/files.bbs";

std::vector<std::string> read_pieces(const std::string& path, std::size_t max_chars) {
    std::optional<TextFile> text = open_text(path, "rt");
    // ASSERT_TRUE cannot stand in a function that returns a value, so a failed open is recorded
    // here and the check below returns early.
    EXPECT_TRUE(text);
    std::vector<std::string> pieces;
    if (!text) return pieces;
    while (std::optional<std::string> piece = read_text_piece(*text, max_chars)) {
        pieces.push_back(*piece);
    }
    return pieces;
}

// The pieces are already strings of their own when dir goes out of scope.
std::vector<std::string> pieces_of(std::string_view bytes, std::size_t max_chars) {
    TempDir dir;
    write_file(dir / "list.txt", bytes);
    return read_pieces((dir / "list.txt").string(), max_chars);
}

std::string without_carriage_returns(std::string text) {
    // This drops lone CRs too, so it equals the reader's translation only for text in which each
    // CR stands before an LF.
    std::erase(text, '\r');
    return text;
}

// Appends bytes as another program does, through a descriptor of its own.
void append_elsewhere(const std::filesystem::path& path, std::string_view bytes) {
    // O_APPEND puts the bytes at the end as it is at the write, and without O_CREAT the file must
    // already exist. A failed assertion here leaves this helper, not the test that called it.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

using Pieces = std::vector<std::string>;

struct PieceCase {
    // Passed on as a zero-terminated string, so a case cannot hold a zero byte.
    const char* bytes;
    std::size_t max_chars;
    Pieces pieces;
};

}  // namespace

TEST(ReadTextPiece, GivesLinesAsFgetsDoesAfterTheLineEndsAreTranslated) {
    // In "X\r\r\nY" with a limit of 2, the first CR is an ordinary character and fills the piece
    // "X\r"; the second joins the LF as the piece "\n", and "Y" is left.
    const PieceCase cases[] = {
        {"ONE\r\nTWO\r\n", 80, {"ONE\n", "TWO\n"}},
        {"ONE\r\nTWO", 80, {"ONE\n", "TWO"}},
        {"A\nB\r\n", 80, {"A\n", "B\n"}},        // a lone LF ends a line too
        {"B\rC\r\nD\r", 80, {"B\rC\n", "D\r"}},  // a lone CR is an ordinary character
        {"\r\n\r\nX\r\n", 80, {"\n", "\n", "X\n"}},
        {"ABCDEFG\r\n", 3, {"ABC", "DEF", "G\n"}},  // the line feed counts toward the limit
        {"ABCDEF\r\n", 3, {"ABC", "DEF", "\n"}},
        {"AB\r\nC", 2, {"AB", "\n", "C"}},  // CR LF split by a piece stays one
        {"AB\r\n", 3, {"AB\n"}},
        {"X\r\r\nY", 2, {"X\r", "\n", "Y"}},
        {"", 80, {}},
    };
    for (const PieceCase& c : cases) {
        EXPECT_EQ(pieces_of(c.bytes, c.max_chars), c.pieces) << c.bytes << " / " << c.max_chars;
    }
}

TEST(ReadTextPiece, StopsAtCtrlZAsDosDid) {
    EXPECT_EQ(pieces_of("A\r\nB\x1a"
                        "C\r\nD\r\n",
                        80),
              (Pieces{"A\n", "B"}));
    EXPECT_EQ(pieces_of("A\r\n\x1a", 80), (Pieces{"A\n"}));
    // The CR is followed by the Ctrl-Z and not by an LF, so it stays, and the CR LF behind the
    // mark is not read.
    EXPECT_EQ(pieces_of("A\r\x1a\r\n", 80), (Pieces{"A\r"}));

    TempDir dir;
    write_file(dir / "list.txt",
               "A\x1a"
               "B\r\n");
    std::optional<TextFile> text = open_text((dir / "list.txt").string(), "rt");
    ASSERT_TRUE(text);
    EXPECT_EQ(read_text_piece(*text, 80), "A");
    // The mark is already noted with the piece that ran into it. The two calls below show that the
    // end is lasting and that "B" never comes out.
    EXPECT_TRUE(text->pieces.ended);
    EXPECT_EQ(read_text_piece(*text, 80), std::nullopt);
    EXPECT_EQ(read_text_piece(*text, 80), std::nullopt);
}

TEST(ReadTextPiece, ReadsARealBoardListLineByLineInPiecesOf88) {
    std::string on_disk = read_text(real_files_bbs);
    ASSERT_FALSE(on_disk.empty());
    Pieces pieces = read_pieces(real_files_bbs, 88);
    // With room for 88 characters each line of this list fits in one piece, so the number of
    // pieces is the number of lines.
    ASSERT_EQ(pieces.size(), 131u);
    EXPECT_EQ(pieces.front().substr(0, 8), "386.doc ");
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_EQ(piece.back(), '\n');
        // A lone CR would remain in its piece. Finding none shows that removing all CRs from the
        // file's bytes, as done below, is a fair comparison.
        EXPECT_EQ(piece.find('\r'), std::string::npos);
        joined += piece;
    }
    EXPECT_EQ(joined, without_carriage_returns(on_disk));
}

TEST(ReadTextPiece, SplitsTheLongLinesOfARealBoardListIntoSeveralPieces) {
    std::string on_disk = read_text(real_files_bbs);
    Pieces pieces = read_pieces(real_files_bbs, 40);
    EXPECT_GT(pieces.size(), 131u);
    std::string joined;
    std::size_t line_ends = 0;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), 40u);
        // Only the last piece of a line ends in "\n", so this count must still come to the 131
        // lines although there are more pieces.
        line_ends += piece.back() == '\n' ? 1 : 0;
        joined += piece;
    }
    EXPECT_EQ(line_ends, 131u);
    EXPECT_EQ(joined, without_carriage_returns(on_disk));
}

TEST(ReadTextPiece, ReadsAFileFarLargerThanTheStreamBuffer) {
    std::string bytes;
    // This makes 508,890 bytes. The number in each name equals the index of its piece, so a lost
    // or repeated line before an index shows there.
    for (int i = 0; i < 20000; ++i) bytes += "FILE" + std::to_string(i) + ".ZIP  An upload\r\n";
    Pieces pieces = pieces_of(bytes, 88);
    ASSERT_EQ(pieces.size(), 20000u);
    EXPECT_EQ(pieces[4095], "FILE4095.ZIP  An upload\n");
    EXPECT_EQ(pieces.back(), "FILE19999.ZIP  An upload\n");
}

TEST(OpenText, FindsTheNameWhateverItsCaseAndNothingWhenItIsMissing) {
    TempDir dir;
    write_file(dir / "files.bbs", "GAME.ZIP\r\n");
    // The names below are relative, so they are looked up in this directory. The file is in small
    // letters and is asked for in capitals.
    ChangeDir here(dir.path);
    std::optional<TextFile> text = open_text("FILES.BBS", "rt");
    ASSERT_TRUE(text);
    EXPECT_EQ(read_text_piece(*text, 88), "GAME.ZIP\n");
    EXPECT_FALSE(open_text("RADUPLI.LOG", "rt"));
}

// A name that climbs with ".." is opened on its drive, for reading and for writing.
TEST(OpenText, NeverOpensAFileOutsideTheDriveThroughDots) {
    TempDir board;
    TempDir drive;
    // The link named "C:" in the current directory stands for the drive, so names that begin with
    // "C:\" lead into the second temporary directory.
    std::filesystem::create_directory_symlink(drive.path, board / "C:");
    ChangeDir here(board.path);
    // The target must exist outside the drive; otherwise the refusal below could just mean a
    // missing file.
    ASSERT_TRUE(std::filesystem::exists("/etc/passwd"));
    EXPECT_FALSE(open_text("C:\\AREA\\..\\..\\..\\..\\etc\\passwd", "rt"));
    std::optional<TextFile> written = open_text("C:\\..\\..\\..\\..\\..\\tmp\\NEW.LOG", "wt");
    EXPECT_FALSE(written) << "no TMP on the drive";
    std::filesystem::create_directories(drive / "tmp");
    written = open_text("C:\\..\\..\\..\\..\\..\\tmp\\NEW.LOG", "wt");
    ASSERT_TRUE(written);
    EXPECT_TRUE(write_text(*written, "on the drive\n"));
    // The file is still open here, so write_text must have handed its bytes on before it returned.
    EXPECT_EQ(read_text(drive / "tmp" / "NEW.LOG"), "on the drive\r\n");
}

TEST(WriteText, WritesLineEndsAsCrLfIntoAFileCreatedAnew) {
    TempDir dir;
    // The old content has 29 bytes and the new 24, so a file that was not emptied at the open
    // would show 5 old bytes at its end.
    write_file(dir / "dwdolbin.bat", "an old batch that is longer\r\n");
    std::optional<TextFile> text = open_text((dir / "dwdolbin.bat").string(), "wt");
    ASSERT_TRUE(text);
    EXPECT_TRUE(write_text(*text, "\ncopy A B"));
    // The CR inside the text is not part of a line end and is written as it is; only "\n" becomes
    // CR LF.
    EXPECT_TRUE(write_text(*text, "\ncopy C\rD E\n"));
    EXPECT_EQ(read_text(dir / "dwdolbin.bat"), "\r\ncopy A B\r\ncopy C\rD E\r\n");
}

TEST(WriteText, AppendsAtTheEndAsItIsWhenAnotherProgramAppendsToo) {
    TempDir dir;
    write_file(dir / "xferdwl.log", "FIRST\r\n");
    std::optional<TextFile> log = open_text((dir / "xferdwl.log").string(), "a+");
    ASSERT_TRUE(log);
    append_elsewhere(dir / "xferdwl.log", "OTHER\r\n");
    // The file had 7 bytes at the open and has more now. A write at the old end would overwrite
    // "OTHER", so the end has to be found anew for each write.
    EXPECT_TRUE(write_text(*log, "MINE\n"));
    append_elsewhere(dir / "xferdwl.log", "OTHER AGAIN\r\n");
    EXPECT_TRUE(write_text(*log, "MINE AGAIN\n"));
    EXPECT_EQ(read_text(dir / "xferdwl.log"),
              "FIRST\r\nOTHER\r\nMINE\r\nOTHER AGAIN\r\nMINE AGAIN\r\n");
}

TEST(WriteText, AppendsAtTheEndAfterReadingFromTheStart) {
    TempDir dir;
    write_file(dir / "radupli.log", "ONE\r\nTWO\r\n");
    std::optional<TextFile> log = open_text((dir / "radupli.log").string(), "a+");
    ASSERT_TRUE(log);
    // Reading leaves the position inside the file, yet the write that follows must land behind
    // "TWO" and not over it.
    EXPECT_EQ(read_text_piece(*log, 88), "ONE\n");
    EXPECT_TRUE(write_text(*log, "THREE\n"));
    log.reset();
    EXPECT_EQ(read_text(dir / "radupli.log"), "ONE\r\nTWO\r\nTHREE\r\n");
}

// Only an ordinary file is opened as text: a FIFO or a device in its place cannot be opened,
// in any mode, and the open never waits (a FIFO without a writer would hold it for ever).
TEST(OpenText, OpensNothingButAnOrdinaryFileAndNeverWaits) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "LIMITS.CTL").c_str(), 0600), 0);
    // The links lead to devices that could be opened and read or written, so a refusal has to come
    // from the kind of file, not from a missing one.
    std::filesystem::create_symlink("/dev/zero", dir / "files.bbs");
    std::filesystem::create_symlink("/dev/null", dir / "newupl.log");
    std::filesystem::create_directory(dir / "DWDOLBIN.BAT");
    ChangeDir here(dir.path);
    alarm(10);  // an open that waits ends the test program instead of hanging the suite
    for (const char* name : {"LIMITS.CTL", "FILES.BBS", "NEWUPL.LOG", "DWDOLBIN.BAT"}) {
        for (const char* mode : {"rt", "wt", "a+"}) {
            EXPECT_FALSE(open_text(name, mode)) << name << " " << mode;
        }
    }
    // Cancels the alarm, which would otherwise end the program during a later test.
    alarm(0);
}

// A list that another program keeps growing ends where the file ended when it was opened.
TEST(ReadTextPiece, ReadsNoFurtherThanTheSizeAtOpening) {
    TempDir dir;
    write_file(dir / "limits.ctl", "10 20\r\n50 60\r\n");
    std::optional<TextFile> text = open_text((dir / "limits.ctl").string(), "rt");
    ASSERT_TRUE(text);
    EXPECT_EQ(read_text_piece(*text, 79), "10 20\n");
    std::string more;
    for (int i = 0; i < 10000; ++i) more += "99 99\r\n";
    // The file had 14 bytes at the open and grows by 70,000. The second line lies within the 14
    // and is still given after the append; nothing behind it is.
    append_elsewhere(dir / "limits.ctl", more);
    EXPECT_EQ(read_text_piece(*text, 79), "50 60\n");
    EXPECT_EQ(read_text_piece(*text, 79), std::nullopt);
}

// A CR that is the last byte before the size at opening is a byte of its own, as at the end.
TEST(ReadTextPiece, KeepsACarriageReturnAtTheSizeAtOpening) {
    TempDir dir;
    write_file(dir / "list.txt", "AB\r");
    std::optional<TextFile> text = open_text((dir / "list.txt").string(), "rt");
    ASSERT_TRUE(text);
    // On disk the CR is now followed by an LF. A reader that looked past the three bytes present
    // at the open would give "AB\n" instead.
    append_elsewhere(dir / "list.txt", "\nCD\r\n");
    EXPECT_EQ(read_text_piece(*text, 79), "AB\r");
    EXPECT_EQ(read_text_piece(*text, 79), std::nullopt);
}
