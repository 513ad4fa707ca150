// An area's files.bbs of any text, with an upload of any name refused from it (the name, then
// a NUL, then the list): the list keeps every line that is not the upload's, in order, as DOS
// text; the list as it was stays under files.bAK; no work file is left. The description check
// reads the same list to its end.
#include <cstdint>
#include <filesystem>
#include <string>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "host/dos_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "uploads/upload_verification.h"

namespace fs = std::filesystem;

namespace {

// The list's text as the door reads it: up to a Ctrl-Z, CR LF as "\n".
std::string as_read(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

// True when a piece of the list is a line of the named file.
bool names_file(const std::string& piece, const std::string& name) {
    if (!dos_starts_with(piece, name)) return false;
    if (name.find('.') != std::string::npos || piece.size() == name.size()) return true;
    char after = piece[name.size()];
    return after == ' ' || after == '\t' || after == '\n';
}

// The list without the file's pieces, written back as DOS text.
std::string expected_list(const std::string& bytes, const std::string& name) {
    std::string text = as_read(bytes);
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.size(), at + list_piece_chars);
        std::size_t line_end = text.find('\n', at);
        if (line_end != std::string::npos && line_end < end) end = line_end + 1;
        std::string piece = text.substr(at, end - at);
        if (!names_file(piece, name)) kept += piece;
        at = end;
    }
    std::string written;
    for (char c : kept) written += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return written;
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

    fuzz_check(rewrite_file_list("files.bbs", name), "the list is rewritten");
    fuzz_check(read_scratch_file(scratch / "files.bbs") == expected_list(list, name),
               "every other line kept, in order");
    fuzz_check(read_scratch_file(scratch / "files.bAK") == list, "the old list kept whole");
    fuzz_check(!fs::exists(scratch / "files.bKK"), "no work file left");
    return 0;
}
