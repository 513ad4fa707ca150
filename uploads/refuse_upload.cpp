// A refused upload: the notice on both screens, the caller's counters taken
// back, radupli.log, the area's list rewritten and the file deleted.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "bbsfiles/bbs_config.h"
#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/dos_paths.h"
#include "host/file_ops.h"
#include "host/file_removal.h"
#include "host/text_files.h"
#include "uploads/upload_verification.h"

namespace {

constexpr const char* refusals_log_name = "radupli.log";
constexpr int notice_pause_seconds = 10;  // lets the caller read why the file goes
constexpr std::int32_t largest_counter = std::numeric_limits<std::uint16_t>::max();

// The counters lose the upload; a refused upload still counts against the caller's
// downloads of the day, held at what the counter can hold.
std::int32_t take_back_counters(std::int32_t kb) {
    std::int32_t today = call.today_kb + kb;
    call.today_kb = static_cast<std::uint16_t>(today > largest_counter ? largest_counter : today);
    std::int32_t uploaded = static_cast<std::int32_t>(call.upload_kb) - kb;
    call.upload_kb = static_cast<std::uint16_t>(uploaded >= 1 ? uploaded : 0);
    if (call.uploads > 0) --call.uploads;
    compute_averages();
    if (call.today_kb >= call.download_limit_kb) return 0;
    return static_cast<std::int32_t>(call.download_limit_kb) - call.today_kb;
}

// A run reports a log it cannot write once, and goes on without it.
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

}  // namespace

// The file is deleted only when it lies in the directory of an area the caller may reach,
// whose list has just lost its lines: the door touches no file outside its file areas.
void refuse_upload(RefusalCode code) {
    std::optional<TextFile> log = open_refusals_log();
    remote_printf("%s", refusal_notice(code).c_str());
    if (call.baud != 0) pause_seconds(notice_pause_seconds);

    int in_area = find_area_by_dir(call.upload_dir);
    std::string list_path = call.list_path;

    // The file as it is now; the duplicate search replaced find_data with another file.
    DirSearch search;
    std::string file_name = call.upload_name + call.upload_ext;
    std::int32_t size_bytes = 0;
    bool present = find_first_file(call.upload_path, search) == 1;
    if (present) {
        file_name = call.find_data.name;
        size_bytes = call.find_data.size;
    }

    CounterCorrection correction = begin_counter_correction();
    std::int32_t download_allowed = take_back_counters(file_kb(size_bytes));
    finish_counter_correction(correction);
    remote_printf("%s", panel_figures_text(download_allowed).c_str());

    if (log && !write_text(*log, radupli_line(code))) report_refusals_log();
    log.reset();

    if (in_area == 1) {
        // A list left as it was (another node's door held it) keeps its file with its line.
        bool rewritten = rewrite_file_list(list_path, file_name);
        if (rewritten && present) delete_file(call.upload_path);
        // The door changed both directories: their listings are read again at the next search.
        const DosPathParts list_parts = split_dos_path(list_path);
        forget_kept_listing(call.upload_dir);
        forget_kept_listing(list_parts.drive + list_parts.directory);
    }
    remote_printf("\x1b[5H\x1b[K");
}
