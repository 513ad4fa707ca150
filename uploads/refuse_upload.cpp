// A refused upload: the notice on both screens, radupli.log, the area's list
// rewritten and the file deleted, then the caller's counters taken back.
#include "uploads/refuse_upload.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "bbsfiles/exitinfo.h"
#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/dos_paths.h"
#include "host/file_ops.h"
#include "host/file_removal.h"
#include "host/file_text.h"
#include "uploads/counter_write_back.h"
#include "uploads/list_rewrite.h"
#include "uploads/upload_texts.h"

namespace {

constexpr const char* refusals_log_name = "radupli.log";
constexpr int notice_pause_seconds = 10;  // lets the caller read why the file goes
constexpr std::int32_t largest_counter = std::numeric_limits<std::uint16_t>::max();

// The counters lose the upload, written back at once, and the panel shows it; a refused upload
// still counts against the caller's downloads of the day, held at what the counter can hold.
void take_back_upload(std::int32_t kb) {
    CounterCorrection correction = begin_counter_correction();
    std::int32_t today = call.today_kb + kb;
    call.today_kb = static_cast<std::uint16_t>(today > largest_counter ? largest_counter : today);
    std::int32_t uploaded = static_cast<std::int32_t>(call.upload_kb) - kb;
    call.upload_kb = static_cast<std::uint16_t>(uploaded >= 1 ? uploaded : 0);
    if (call.uploads > 0) --call.uploads;
    compute_averages();
    finish_counter_correction(correction);
    std::int32_t download_allowed = 0;
    if (call.today_kb < call.download_limit_kb)
        download_allowed = static_cast<std::int32_t>(call.download_limit_kb) - call.today_kb;
    remote_printf("%s", panel_figures_text(download_allowed).c_str());
}

// A run reports a log it cannot open once, and goes on without it.
void report_refusals_log() {
    if (call.refusals_log_reported == 1) return;
    call.refusals_log_reported = 1;
    show_local_problem("Unable to write radupli.log");
}

std::optional<TextFile> open_refusals_log() {
    std::optional<TextFile> log = open_text(refusals_log_name, "a+");
    if (!log) report_refusals_log();
    return log;
}

// Takes the upload off its area: the new list made, the file deleted, the new list put in
// place. True when the file is gone; false when it stays with its line, as the local screen says.
// Deleted before the rename, so a file that cannot be deleted never loses its line.
bool take_off_area(const std::string& list_path, const ListedFile& file) {
    ListRewrite rewrite;
    if (!prepare_list_rewrite(list_path, file, rewrite)) return false;
    if (!delete_file(call.upload_path)) {
        give_up_list_rewrite(rewrite);
        show_kept("Unable to delete " + call.upload_path + ": ", file);
        return false;
    }
    if (!put_list_in_place(rewrite)) {
        show_local_problem("Unable to rewrite " + list_path + ": " + file.name +
                           " is deleted but stays listed");
    }
    return true;
}

}  // namespace

// The caller's counters follow the file: they lose the upload when it leaves the board, or when
// it lies in no area (where the door touches nothing); an upload that stays keeps its credit.
void refuse_upload(RefusalCode code) {
    std::optional<TextFile> log = open_refusals_log();
    remote_printf("%s", refusal_notice(code).c_str());
    if (call.baud != 0) pause_seconds(notice_pause_seconds);

    bool in_area = find_area_by_dir(call.upload_dir) == 1;
    std::string list_path = call.list_path;

    // The file as it is now; the duplicate search replaced find_data with another file.
    DirSearch search;
    ListedFile file{call.upload_name + call.upload_ext, ""};
    std::int32_t size_bytes = 0;
    if (find_first_file(call.upload_path, search) == 1) {
        file = {call.find_data.name, call.upload_dir};
        size_bytes = call.find_data.size;
    }

    if (log && !write_text(*log, radupli_line(code)))
        show_local_problem(
            missing_line_text(refusals_log_name, call.upload_name + call.upload_ext));
    log.reset();

    // An upload in no area is on no list a caller reads: it is off the board already.
    bool off_board = true;
    if (in_area) {
        off_board = take_off_area(list_path, file);
        // The door changed both directories: their listings are read again at the next search.
        const DosPathParts list_parts = split_dos_path(list_path);
        forget_kept_listing(call.upload_dir);
        forget_kept_listing(list_parts.drive + list_parts.directory);
    } else {
        show_local_problem(call.upload_path + " lies in no file area: left on disk");
    }
    if (off_board) take_back_upload(file_kb(size_bytes));
    remote_printf("\x1b[5H\x1b[K");
}
