#include "host/text_files.h"

#include <cassert>
#include <string>

namespace {

constexpr int ctrl_z = 26;  // DOS's end of a text file

// The stdio mode of a DOS text mode: POSIX streams make no difference of text and binary.
std::string stdio_mode(const char* dos_mode) {
    std::string mode;
    for (const char* c = dos_mode; *c != '\0'; ++c) {
        if (*c != 't' && *c != 'b') mode += *c;
    }
    return mode;
}

}  // namespace

// Opens a DOS text file; "a+" is opened with O_APPEND, so each write lands at the end of the
// file as it is at that moment, whoever else appends to it.
std::optional<TextFile> open_text(std::string_view dos_path, const char* mode) {
    FileHandle file = open_binary(dos_path, stdio_mode(mode).c_str());
    if (!file) return std::nullopt;
    return TextFile{std::move(file), false};
}

// The next piece of the file, read byte by byte from the stream's buffer so that a large
// file is never held whole; CR LF comes back as one "\n".
std::optional<std::string> read_text_piece(TextFile& text, std::size_t max_chars) {
    assert(max_chars > 0);
    if (text.ended) return std::nullopt;
    std::FILE* file = text.file.get();
    std::string piece;
    while (piece.size() < max_chars) {
        int c = std::getc(file);
        if (c == EOF || c == ctrl_z) {
            text.ended = true;
            break;
        }
        if (c == '\r') {
            int after = std::getc(file);
            if (after == '\n') {
                c = '\n';
            } else if (after != EOF) {
                std::ungetc(after, file);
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
    // A stream that was read from must be positioned before it is written to ("a+").
    fseeko(file, 0, SEEK_CUR);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    return std::fflush(file) == 0;
}
