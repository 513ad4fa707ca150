// Any system log scanned for uploads on a small board with one upload area (no archiver on
// PATH): the scan ends, every file left on the board is whole, the area's list only ever loses
// lines, no work file of the list rewrite is left, and nothing outside the board is touched.
//
// The log's upload paths are kept to the scratch board, so the fuzzer never deletes a file of
// the machine: a log with "..", or with a path that starts at a root or on another drive than
// C:, is passed over.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"
#include "tools/board_writer.h"
#include "uploads/upload_log_scan.h"

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

constexpr std::size_t longest_log_bytes = 4096;
constexpr std::string_view watermark_bytes = "Sat Dec 19 06:00:00 2026\r\n\0"sv;
constexpr std::string_view area_list =
    "GOOD.ZIP  a description that is long enough\r\n"
    "NICE.TXT  another description, long enough too\r\n"
    "   a continuation line\r\n"
    "SHORT.ARC tiny\r\n";

// True when every path an upload line could give lies on the scratch board.
bool paths_stay_on_board(std::string_view log) {
    if (log.find("..") != std::string_view::npos) return false;
    for (std::size_t at = log.find(']'); at != std::string_view::npos; at = log.find(']', at + 1)) {
        std::string_view path = log.substr(std::min(log.size(), at + 2));
        if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return false;
        if (path.size() >= 2 && path[1] == ':' && path[0] != 'C' && path[0] != 'c') return false;
    }
    return true;
}

// The board afresh: the upload area with its list and files, FILES.RA, the watermark.
void lay_board(const fs::path& scratch) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch))
        if (entry.path().filename() != "nobin") fs::remove_all(entry.path(), ignored);
    fs::create_directories(scratch / "drive_c" / "UP");
    for (const char* name : {"GOOD.ZIP", "NICE.TXT", "SHORT.ARC", "OTHER.LZH"})
        write_scratch_file(scratch / "drive_c" / "UP" / name, std::string("upload ") + name);
    write_scratch_file(scratch / "drive_c" / "UP" / "files.bbs", area_list);
    fs::create_directory_symlink("drive_c", scratch / "C:");
    write_bytes(scratch / "FILES.RA", files_ra({{"C:\\UP", "", 0}}));
    write_scratch_file(scratch / "RA-UDUP.DAT", watermark_bytes);
}

// The lines of a DOS text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// True when the lines of after are lines of before, in the same order.
bool only_lost_lines(const std::string& before, const std::string& after) {
    std::vector<std::string> old_lines = lines_of(before);
    std::size_t at = 0;
    for (const std::string& line : lines_of(after)) {
        while (at < old_lines.size() && old_lines[at] != line) ++at;
        if (at == old_lines.size()) return false;
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = enter_scratch_directory();
    static bool no_archivers = [&] {
        fs::create_directories(scratch / "nobin");
        return setenv("PATH", (scratch / "nobin").c_str(), 1) == 0;
    }();
    fuzz_check(no_archivers, "PATH holds no archiver");
    if (size < 1 || size > longest_log_bytes) return 0;
    std::string_view log = input_bytes(data + 1, size - 1);
    if (!paths_stay_on_board(log)) return 0;
    lay_board(scratch);
    write_scratch_file(scratch / "SYSTEM.LOG", log);

    reset_call_state();
    set_fake_time(1'766'152'800);
    call.log_style = static_cast<std::int16_t>(data[0] % 3);
    call.log_path = "SYSTEM.LOG";
    call.user_name = "John Caller";
    call.security = 10;
    try {
        scan_upload_log();
    } catch (const FatalEnd&) {
    } catch (const LeaveCall&) {
    }

    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch)) {
        std::string name = entry.path().filename().string();
        fuzz_check(!name.ends_with(".bKK"), "no work file of the list is left");
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        if (entry.path().parent_path().filename() != "UP") continue;
        if (name == "files.bbs") {
            fuzz_check(only_lost_lines(std::string(area_list), read_scratch_file(entry.path())),
                       "the list only loses lines");
        } else if (name == "files.bAK") {
            fuzz_check(read_scratch_file(entry.path()) == area_list, "the old list kept whole");
        } else {
            fuzz_check(read_scratch_file(entry.path()) == "upload " + name, "an upload left whole");
        }
    }
    return 0;
}
