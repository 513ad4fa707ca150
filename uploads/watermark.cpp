// RA-UDUP.DAT: the moment the previous scan started, read back and replaced by this
// run's start; the log style turns it into the two keys that find it in the system log.
#include "uploads/watermark.h"

#include <string>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/file_ops.h"
#include "host/file_removal.h"
#include "host/file_text.h"
#include "uploads/log_style.h"
#include "uploads/upload_texts.h"

namespace {

constexpr const char* watermark_name = "RA-UDUP.DAT";
constexpr const char* watermark_work_name = "RA-UDUP.DKK";  // the new watermark until it is whole
constexpr std::size_t watermark_nul_at = 25;

// The 26 bytes of the file as a text-mode read gives them; nothing when the file is missing,
// shorter, or without its NUL, since that is no complete time text.
std::optional<std::string> read_watermark_file() {
    std::optional<TextFile> file = open_text(watermark_name, "rt");
    if (!file) return std::nullopt;
    std::string text;
    while (text.size() < time_text_bytes) {
        std::optional<std::string> piece = read_text_piece(*file, time_text_bytes - text.size());
        if (!piece) break;
        text += *piece;
    }
    if (text.size() < time_text_bytes || text[watermark_nul_at] != '\0') return std::nullopt;
    return text;
}

// Writes the new watermark under the work name and renames it over RA-UDUP.DAT, so that the
// file holds the old time text or the new one at every moment: a door stopped halfway never
// leaves an empty watermark, which would start the next check at midnight and pass over the
// uploads between. False, with the old watermark kept, when it cannot: a read-only watermark,
// which DOS would not let a program write either, is not replaced.
bool write_watermark(const std::string& now) {
    if (is_read_only_file(watermark_name)) return false;
    std::optional<TextFile> work = open_text(watermark_work_name, "wt");
    bool written = work && write_text(*work, now) && sync_file(work->file.get());
    work.reset();
    if (written && rename_file(watermark_work_name, watermark_name)) return true;
    delete_file(watermark_work_name);
    return false;
}

// A watermark that stays where it was would have the next run check, and charge, the same
// uploads again: nothing is checked, and the door ends as it does without its system log.
[[noreturn]] void end_without_watermark() {
    console_write("\x1b[0m\x1b[2J");
    console_write("\nUnable to write RA-UDUP.DAT: no upload is verified\n\n");
    throw FatalEnd{};
}

}  // namespace

// The file is rewritten before the log is read, so a scan cut short still moves the watermark.
void update_watermark() {
    std::string now = time_text(clock_now().seconds);
    if (std::optional<std::string> previous = read_watermark_file()) {
        call.watermark = *previous;
    } else {
        // A first run starts at today's midnight.
        call.watermark = now.substr(0, 11) + "00:00:00" + now.substr(19);
    }
    if (!write_watermark(now)) end_without_watermark();
    if (call.skip_verification == 1) {
        console_write("\x1b[0m");
        throw FatalEnd{};
    }
    build_search_keys();
}
