#include "host/text_files.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <string>

namespace {

constexpr int ctrl_z = 26;  // DOS's end of a text file

// The next byte of a text file, or EOF at its end or at the size it had when it was opened:
// a file another program keeps growing still ends.
int next_byte(TextFile& text) {
    if (text.unread_bytes <= 0) return EOF;
    // The door reads each file from one thread only: no lock is taken per byte.
    int c = getc_unlocked(text.file.get());
    if (c != EOF) --text.unread_bytes;
    return c;
}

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
    std::int64_t size = readable_file_size(file.get());
    return TextFile{std::move(file), false, size, mode[0] == 'a'};
}

// The next piece of the file, read byte by byte from the stream's buffer so that a large
// file is never held whole; CR LF comes back as one "\n".
std::optional<std::string> read_text_piece(TextFile& text, std::size_t max_chars) {
    assert(max_chars > 0);
    if (text.ended) return std::nullopt;
    std::string piece;
    while (piece.size() < max_chars) {
        int c = next_byte(text);
        if (c == EOF || c == ctrl_z) {
            text.ended = true;
            break;
        }
        if (c == '\r') {
            int after = next_byte(text);
            if (after == '\n') {
                c = '\n';
            } else if (after != EOF) {
                std::ungetc(after, text.file.get());
                ++text.unread_bytes;
            }
        }
        piece += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (piece.empty()) return std::nullopt;
    return piece;
}

// Writes text with DOS line ends and flushes it, so an appended line goes out whole.
bool write_text(TextFile& text, std::string_view chars) {
    std::string bytes;
    bytes.reserve(chars.size() + chars.size() / 16);
    for (char c : chars) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    std::FILE* file = text.file.get();
    if (text.appends) {
        if (!append_whole(file, bytes)) return false;
        text.unread_bytes += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    // A stream that was read from must be positioned before it is written to.
    fseeko(file, 0, SEEK_CUR);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    // What the door wrote itself may be read back.
    text.unread_bytes += static_cast<std::int64_t>(bytes.size());
    return std::fflush(file) == 0;
}

std::string missing_line_text(std::string_view log_name, std::string_view file_name) {
    return "Unable to write " + std::string(log_name) + ": the line of " + std::string(file_name) +
           " is missing";
}
