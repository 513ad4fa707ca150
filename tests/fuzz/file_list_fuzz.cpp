// An area's files.bbs of any text, with an upload of any name refused from it (the name, then
// a NUL, then the list): the list keeps every line that is not the upload's, in order, as DOS
// text; the list as it was stays under files.bAK; no work file is left. The description check
// reads the same list to its end.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "host/dos_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "uploads/list_rewrite.h"
#include "uploads/upload_checks.h"
#include "uploads/upload_in_hand.h"
#include "uploads/upload_verification.h"

namespace fs = std::filesystem;

namespace {

// A piece of the list as the door reads it, and whether the upload's line it is.
struct ListPiece {
    std::string text;
    bool upload_line = false;
};

// Whether a piece is a line of the upload: the piece opens with the upload's name, letters
// compared in upper case, standing there as a whole word (the piece ends with it, or a blank, a
// tab or the line end follows), so neither "FOO" takes the line of FOOBAR.ZIP nor "FOO.Z" that
// of FOO.ZIP.
bool upload_line(const std::string& piece, const std::string& name) {
    if (dos_upper(piece.substr(0, name.size())) != dos_upper(name)) return false;
    std::string after = piece.substr(name.size(), 1);
    return after.empty() || after == " " || after == "\t" || after == "\n";
}

// The list's text cut as the door reads it: line by line (a line ends after its "\n", the
// last one perhaps without), each line in pieces of list_piece_chars, the last one shorter.
std::vector<ListPiece> pieces_of(const std::string& text, const std::string& name) {
    std::vector<ListPiece> pieces;
    std::size_t line_start = 0;
    while (line_start < text.size()) {
        std::size_t newline = text.find('\n', line_start);
        std::size_t line_end = newline == std::string::npos ? text.size() : newline + 1;
        for (std::size_t at = line_start; at < line_end; at += list_piece_chars) {
            std::string piece = text.substr(at, std::min(list_piece_chars, line_end - at));
            pieces.push_back({piece, upload_line(piece, name)});
        }
        line_start = line_end;
    }
    return pieces;
}

// The list without the upload's pieces, written back as DOS text.
std::string expected_list(const std::vector<ListPiece>& pieces) {
    std::string kept;
    for (const ListPiece& piece : pieces) {
        if (!piece.upload_line) kept += piece.text;
    }
    return with_crlf(kept);
}

// The list as it was, rebuilt from what the door kept (read back as text) with the upload's
// pieces put back at their places; nothing when the door's list runs out or has text left over.
std::optional<std::string> rebuilt_list(const std::vector<ListPiece>& pieces,
                                        const std::string& kept_text) {
    std::string rebuilt;
    std::size_t at = 0;
    for (const ListPiece& piece : pieces) {
        if (piece.upload_line) {
            rebuilt += piece.text;
            continue;
        }
        if (kept_text.size() - at < piece.text.size()) return std::nullopt;
        rebuilt += kept_text.substr(at, piece.text.size());
        at += piece.text.size();
    }
    if (at != kept_text.size()) return std::nullopt;
    return rebuilt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = enter_scratch_directory();
    // One record not in use, of the upload's directory (none): its list is files.bbs here.
    static bool areas = (write_scratch_file(scratch / "FILES.RA", std::string(126, '\0')), true);
    (void)areas;
    std::string input(input_bytes(data, size));
    std::size_t split = input.find('\0');
    if (split == std::string::npos || split == 0 || split > 12) return 0;
    std::string name = input.substr(0, split);
    if (name.find_first_of("\\/:\r\n") != std::string::npos) return 0;
    std::string list = input.substr(split + 1);
    std::error_code ignored;
    fs::remove(scratch / "files.bAK", ignored);
    write_scratch_file(scratch / "files.bbs", list);

    reset_call_state();
    call.upload_path = name;
    take_upload();
    call.area_dir.clear();
    RefusalCode code = check_description();
    fuzz_check(code == passed || code == short_description, "short or passed");

    ListRewrite rewrite;
    fuzz_check(prepare_list_rewrite("files.bbs", {name, ""}, rewrite) && put_list_in_place(rewrite),
               "the list is rewritten");
    std::string text = as_read(list);
    std::vector<ListPiece> pieces = pieces_of(text, name);
    std::string rewritten = read_scratch_file(scratch / "files.bbs");
    fuzz_check(rewritten == expected_list(pieces), "every other line kept, in order");
    fuzz_check(rebuilt_list(pieces, as_read(rewritten)) == text,
               "the kept pieces and the upload's pieces together make the list, in order");
    fuzz_check(read_scratch_file(scratch / "files.bAK") == list, "the old list kept whole");
    fuzz_check(!fs::exists(scratch / "files.bKK"), "no work file left");
    return 0;
}
