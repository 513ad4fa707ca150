// Any transfer batch run by the door's interpreter in a board with a drive link: the run ends,
// every file afterwards is one of the board's files whole (a copy is never half written nor
// mixed), and no work file of a copy is left behind.
//
// The batch's paths are kept to the scratch board, so the fuzzer never writes elsewhere on the
// machine: a word holding a separator or a colon must begin with the drive C:, and no word may
// hold "..". The climb of a path is the path mapping's own target. Nor may a word name a work
// file of a copy itself (".copy-..."), which the check below would take for one left behind.
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host/dos_copy_batch.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

constexpr std::size_t longest_batch_bytes = 2048;
constexpr std::array<std::string_view, 4> contents = {"alpha\r\n"sv, "bravo bravo bravo"sv,
                                                      "charlie\x1a\x00 binary"sv, "local file"sv};

// The words of a batch as the interpreter splits them: at blanks, tabs and line ends.
bool is_word_break(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when a word names a place inside the scratch board and no work file of a copy.
bool stays_on_board(std::string_view word) {
    if (word.find("..") != std::string_view::npos) return false;
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(".copy-") != std::string::npos) return false;
    bool on_drive = word.size() >= 2 && (word[0] == 'C' || word[0] == 'c') && word[1] == ':';
    std::string_view rest = on_drive ? word.substr(2) : word;
    return rest.find_first_of("\\/:") == std::string_view::npos || on_drive;
}

// True when every word of the batch stays on the board.
bool batch_stays_on_board(std::string_view batch) {
    std::size_t at = 0;
    while (at < batch.size()) {
        while (at < batch.size() && is_word_break(batch[at])) ++at;
        std::size_t end = at;
        while (end < batch.size() && !is_word_break(batch[end])) ++end;
        if (end > at && !stays_on_board(batch.substr(at, end - at))) return false;
        at = end;
    }
    return true;
}

// The board afresh: files on the drive and in the exchange directory, a named pipe, the link.
void lay_board(const fs::path& scratch) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch))
        fs::remove_all(entry.path(), ignored);
    fs::create_directories(scratch / "drive_c" / "FILES");
    fs::create_directories(scratch / "drive_c" / "DL");
    write_scratch_file(scratch / "drive_c" / "FILES" / "A.ZIP", contents[0]);
    write_scratch_file(scratch / "drive_c" / "FILES" / "b.txt", contents[1]);
    write_scratch_file(scratch / "drive_c" / "C.DAT", contents[2]);
    write_scratch_file(scratch / "LOCAL.TXT", contents[3]);
    mkfifo((scratch / "drive_c" / "PIPE").c_str(), 0600);
    fs::create_directory_symlink("drive_c", scratch / "C:");
}

// True when a file's bytes are one of the board's files, or the batch itself.
bool is_whole_board_file(const std::string& bytes, std::string_view batch) {
    if (bytes == batch) return true;
    for (std::string_view content : contents)
        if (bytes == content) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = enter_scratch_directory();
    std::string_view batch = input_bytes(data, size);
    if (size > longest_batch_bytes || !batch_stays_on_board(batch)) return 0;
    lay_board(scratch);
    write_scratch_file(scratch / "dwdolbin.bat", batch);

    run_copy_batch("dwdolbin.bat");

    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch)) {
        std::string name = entry.path().filename().string();
        fuzz_check(!name.starts_with(".copy-"), "no work file of a copy is left");
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        fuzz_check(is_whole_board_file(read_scratch_file(entry.path()), batch),
                   "every file is one of the board's files, whole");
    }
    return 0;
}
