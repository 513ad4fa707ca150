// DOS text files: CR LF line ends on disk, "\n" in the door; Ctrl-Z ends a file that is read
// (read by the piece reader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_binary.h"
#include "host/file_pieces.h"

struct TextFile {
    FileHandle file;       // read no further than its readable size
    TextPieces pieces;     // what the reads have come to
    bool appends = false;  // opened to append ("a+"): a log that doors of other nodes append to too
};

// Opens a text file: "rt" to read, "wt" to create anew, "a+" to append at the end as it is then;
// nothing when it cannot be opened or is no ordinary file; never waits; close-on-exec.
std::optional<TextFile> open_text(std::string_view dos_path, const char* mode);

// The next piece of at most max_chars characters, as fgets with room for them and the
// terminator gives it ("\n" counts toward max_chars); nothing at the end of the file or of
// the size it had when it was opened.
std::optional<std::string> read_text_piece(TextFile& text, std::size_t max_chars);

// Writes with "\n" as CR LF; true when all were written. A file opened to append takes the
// text in one write at its end, whole or not at all: after a short write (a full disk) it is cut
// back to the size it had, and false tells the caller that the line is missing. A file appended
// to reads nothing after.
bool write_text(TextFile& text, std::string_view chars);

// The local screen's line for a log's line that did not go out, for the file it was about:
// "Unable to write newupl.log: the line of FOO.ZIP is missing".
std::string missing_line_text(std::string_view log_name, std::string_view file_name);
