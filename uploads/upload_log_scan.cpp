// The upload log scan: the system log from the watermark on, every upload
// line's file shown, checked, and accepted or refused.
#include "uploads/upload_log_scan.h"

#include <optional>
#include <string>
#include <string_view>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "door/remote_console.h"
#include "host/console.h"
#include "host/file_pieces.h"
#include "host/file_text.h"
#include "host/line_serial.h"
#include "host/signals.h"
#include "uploads/log_style.h"
#include "uploads/refuse_upload.h"
#include "uploads/upload_checks.h"
#include "uploads/upload_in_hand.h"
#include "uploads/upload_texts.h"
#include "uploads/upload_verification.h"
#include "uploads/watermark.h"

namespace {

constexpr const char* accepted_log_name = "newupl.log";
constexpr int slot_count = 15;                    // slots 1-15, then 1 again
constexpr unsigned keyboard_every_pieces = 4096;  // pieces between two looks at the local keyboard
constexpr int keys_per_look = 1024;  // keys read at one look, so endless input cannot hold the scan

enum ScanState { before_day, in_day, after_watermark };

// The scan's state after the piece. Within the watermark's day the time stamps decide; the
// first line of a later day is past the watermark whatever its time says, since a time of day
// (dashed style) or a day and month (the other) sort anew after midnight, a month's and a
// year's end.
ScanState next_state(ScanState state, std::string_view piece) {
    if (state == before_day && opens_watermark_day(piece)) state = in_day;
    if (state != in_day) return state;
    if (of_a_later_day(piece)) return after_watermark;
    if (stamped_at_or_after_watermark(piece)) return after_watermark;
    return in_day;
}

// Reads every key waiting at the local keyboard, so that F2 typed behind another key (during a
// refusal's pause, say) takes the caller off before the next upload, not one upload later.
// The caller's keys are not read.
void read_operator_keys() {
    for (int read = 0; read < keys_per_look; ++read)
        if (!poll_operator_key()) return;
}

struct AcceptedLog {
    std::optional<TextFile> file;
    bool reported = false;
};

// A log that could not be opened is reported once; a line that the disk did not take is
// reported each time, with the upload it was for.
void log_accepted(AcceptedLog& log) {
    if (!log.file) {
        if (!log.reported) show_local_problem("Unable to write newupl.log");
        log.reported = true;
        return;
    }
    if (!write_text(*log.file, newupl_line()))
        show_local_problem(
            missing_line_text(accepted_log_name, call.upload_name + call.upload_ext));
}

// The checks in their order, up to the first refusal.
RefusalCode run_checks() {
    RefusalCode code = check_unwanted();
    if (code == passed) code = test_archive();
    if (code == passed) code = find_duplicate();
    if (code == passed) code = check_description();
    return code;
}

// The system log that cannot be read ends the door once the watermark has moved. The screen
// is cleared before the message, not after it, which would wipe the only word of why.
[[noreturn]] void end_without_log() {
    console_write("\x1b[0m\x1b[2J");
    end_on_unreadable_file(call.log_path);
}

}  // namespace

// One streaming pass over the log; the keyboard is looked at before every upload and now
// and then between, so that the operator's keys act before the next upload is checked.
void scan_upload_log() {
    AcceptedLog accepted;
    accepted.file = open_text(accepted_log_name, "a+");
    if (!accepted.file) {
        accepted.reported = true;
        show_local_problem("Unable to write newupl.log");
    }
    std::optional<PieceReader> log = open_piece_reader(call.log_path);
    update_watermark();
    if (!log) end_without_log();

    ScanState state = before_day;
    int found = 0;
    int slot = 0;
    unsigned since_keyboard = 0;
    while (std::optional<std::string_view> piece = next_piece(*log, log_piece_chars)) {
        if (end_signal_pending()) return;
        if (++since_keyboard == keyboard_every_pieces) {
            since_keyboard = 0;
            read_operator_keys();
        }
        state = next_state(state, *piece);
        if (state != after_watermark) continue;
        if (!is_upload_line(*piece)) continue;
        std::optional<std::string> path = upload_path_of(*piece);
        if (!path) continue;
        read_operator_keys();

        call.upload_path = *path;
        DirSearch search;
        if (find_first_file(call.upload_path, search) != 1) continue;
        take_upload();
        ++found;
        if (++slot > slot_count) slot = 1;
        remote_printf("%s", slot_text(found, slot).c_str());

        RefusalCode code = run_checks();
        // The door is ending: the upload in hand keeps its place, and the scan ends here.
        if (code == test_stopped) return;
        if (code == passed) {
            log_accepted(accepted);
        } else {
            refuse_upload(code);
        }
    }
}
