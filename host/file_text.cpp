// DOS text files opened, read through the piece reader, and written with CR LF.
#include "host/file_text.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Takes the first bytes of a line off again after a write that the disk cut short, so the
// file ends where it ended before them and the next line starts a line of its own. An appended
// write leaves the descriptor just past the bytes it put down. Only a file that still ends
// there is cut: a line that another node appended behind them in the meantime stays whole.
void cut_back(int fd, ssize_t written) {
    const off_t end_of_part = lseek(fd, 0, SEEK_CUR);
    struct stat status;
    if (end_of_part < written || fstat(fd, &status) != 0 || status.st_size != end_of_part) return;
    while (ftruncate(fd, end_of_part - written) != 0 && errno == EINTR) {
    }
}

// The bytes go to the end of the file in one write, however long the line: lines that doors of
// other nodes append at the same moment never interleave. A line goes whole or not at all: the
// part of it that a full disk took is cut back. The stream then stands at the new end, as if it
// had written them itself.
bool append_whole(std::FILE* file, const std::string& bytes) {
    if (std::fflush(file) != 0) return false;
    const int fd = fileno(file);
    ssize_t done = 0;
    do {
        done = ::write(fd, bytes.data(), bytes.size());
    } while (done < 0 && errno == EINTR);
    const bool whole = done == static_cast<ssize_t>(bytes.size());
    if (!whole && done > 0) cut_back(fd, done);
    fseeko(file, 0, SEEK_END);
    return whole;
}

}  // namespace

// Opens a DOS text file; "a+" is opened with O_APPEND, so each write lands at the end of the
// file as it is at that moment, whoever else appends to it. open_binary takes the DOS mode as
// it stands: POSIX streams make no difference of text and binary.
std::optional<TextFile> open_text(std::string_view dos_path, const char* mode) {
    FileHandle file = open_binary(dos_path, mode);
    if (!file) return std::nullopt;
    return TextFile{std::move(file), TextPieces{}, mode[0] == 'a'};
}

// The piece reader's piece, read from the stream's descriptor so that a large file is never
// held whole and the stream's own position stays where its writes left it.
std::optional<std::string> read_text_piece(TextFile& text, std::size_t max_chars) {
    std::optional<std::string_view> piece =
        next_text_piece(text.pieces, stream_blocks(text.file.get()), max_chars);
    if (!piece) return std::nullopt;
    return std::string(*piece);
}

// Writes text with DOS line ends and flushes it, so an appended line goes out whole.
bool write_text(TextFile& text, std::string_view chars) {
    std::string bytes;
    bytes.reserve(chars.size() + chars.size() / 16);
    for (char c : chars) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    std::FILE* file = text.file->stream;
    if (text.appends) {
        // The stream stands at the new end: nothing of the file is left to read.
        end_text_pieces(text.pieces);
        if (!append_whole(file, bytes)) return false;
        text.file->readable_bytes += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    // What the door wrote itself may be read back.
    text.file->readable_bytes += static_cast<std::int64_t>(bytes.size());
    return std::fflush(file) == 0;
}

std::string missing_line_text(std::string_view log_name, std::string_view file_name) {
    return "Unable to write " + std::string(log_name) + ": the line of " + std::string(file_name) +
           " is missing";
}
