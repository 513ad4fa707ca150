// The four checks of an upload, in the order the scan runs them.
#include "uploads/upload_checks.h"

#include <string>
#include <vector>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "host/console.h"
#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_text.h"
#include "host/programs.h"

namespace {

constexpr const char* unwanted_name = "UNWANTED.FIL";
constexpr std::size_t least_description_chars = 14;  // after the base name: ".ZIP" and ten more

struct Archiver {
    const char* extension;  // compared exactly, case and all
    const char* program;
    const char* test_switch;
};

constexpr Archiver archivers[] = {
    {".ZIP", "pkunzip", "-t"}, {".ARC", "pkxarc", "-t"}, {".ZOO", "zoo", "-t"},
    {".LZH", "lharc", "t"},    {".PAK", "pak", "t"},
};

// The piece without its line feed.
std::string_view without_line_feed(std::string_view piece) {
    if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
    return piece;
}

}  // namespace

// An entry counts as far as the upload's name or extension reaches; an empty part of the
// upload's name takes no part, so a name without extension is not refused by every entry.
RefusalCode check_unwanted() {
    std::optional<TextFile> list = open_text(unwanted_name, "rt");
    if (!list) return passed;
    while (std::optional<std::string> piece = read_text_piece(*list, unwanted_piece_chars)) {
        if (!call.upload_name.empty() && dos_starts_with(*piece, call.upload_name)) return unwanted;
        if (!call.upload_ext.empty() && dos_starts_with(*piece, call.upload_ext)) return unwanted;
    }
    return passed;
}

// The archiver runs on the local screen's alternate page, so the caller's screen comes back
// whole; one that is not installed passes the upload, one that runs past its time fails it, and
// one stopped because the door is ending gives no verdict.
RefusalCode test_archive() {
    for (const Archiver& archiver : archivers) {
        if (call.upload_ext != archiver.extension) continue;
        console_save_screen();
        ProgramResult result = run_program(
            archiver.program, {archiver.test_switch, program_path_arg(call.upload_path)});
        console_restore_screen();
        switch (result.end) {
            case ProgramEnd::not_started:
                return passed;
            case ProgramEnd::exited:
                return result.exit_status > 0 ? archive_failed : passed;
            case ProgramEnd::killed:
            case ProgramEnd::over_time:
                return archive_failed;
            case ProgramEnd::stopped:
                return test_stopped;
        }
        return passed;
    }
    return passed;
}

// Every reachable area of the upload's own directory is skipped, not only the first one.
RefusalCode find_duplicate() {
    for (std::int16_t n = 0; n < file_area_count; ++n) {
        if (read_file_area(n) != 1 || same_dos_directory(call.area_dir, call.upload_dir)) continue;
        DirSearch search;
        if (find_first_file(call.area_dir + call.upload_name + ".*", search) == 1) return duplicate;
    }
    return passed;
}

// Counts everything after the base name on each line that begins with it; the area
// directory's own files.bbs is read, whatever its list directory is.
RefusalCode check_description() {
    // No area of the upload's directory: there is no list to hold its description.
    if (find_area_by_dir(call.upload_dir) != 1) return passed;
    std::optional<TextFile> list = open_text(call.area_dir + "files.bbs", "rt");
    if (!list) return passed;
    RefusalCode result = passed;
    while (std::optional<std::string> piece = read_text_piece(*list, list_piece_chars)) {
        std::string_view line = without_line_feed(*piece);
        if (dos_starts_with(line, call.upload_name) &&
            line.size() - call.upload_name.size() < least_description_chars) {
            result = short_description;
        }
    }
    return result;
}
