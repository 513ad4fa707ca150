// DOS text files of any bytes, read in pieces of any greatest length: the pieces are the text
// up to its first Ctrl-Z with every CR LF as one line feed, none longer than allowed, a line
// feed only at a piece's end; and text written with DOS line ends reads back as it was.
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t longest_piece_chars = 100;

// Every piece of the file, one after another, each checked on its own.
std::string read_all_pieces(std::size_t max_chars) {
    std::optional<TextFile> file = open_text("TEXT.TXT", "rt");
    fuzz_check(file.has_value(), "the file just written opens");
    std::string all;
    while (std::optional<std::string> piece = read_text_piece(*file, max_chars)) {
        fuzz_check(!piece->empty() && piece->size() <= max_chars, "a piece within its length");
        std::size_t line_end = piece->find('\n');
        fuzz_check(line_end == std::string::npos || line_end + 1 == piece->size(),
                   "a line feed ends its piece");
        all += *piece;
    }
    fuzz_check(!read_text_piece(*file, max_chars).has_value(), "nothing after the end");
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    if (size < 1) return 0;
    std::size_t max_chars = 1 + data[0] % longest_piece_chars;
    std::string bytes(input_bytes(data + 1, size - 1));

    write_scratch_file("TEXT.TXT", bytes);
    fuzz_check(read_all_pieces(max_chars) == as_read(bytes), "the pieces are the file's text");

    std::string text = bytes.substr(0, bytes.find('\x1a'));
    {
        std::optional<TextFile> out = open_text("TEXT.TXT", "wt");
        fuzz_check(out.has_value() && write_text(*out, text), "the text is written");
    }
    fuzz_check(read_all_pieces(max_chars) == text, "written text reads back as it was");
    return 0;
}
