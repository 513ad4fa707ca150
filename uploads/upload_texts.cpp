// The texts of the upload job as the system writes them, composed without sending them.
#include "uploads/upload_texts.h"

#include <string>

#include "door/call_state.h"
#include "host/console.h"
#include "host/printf_text.h"

namespace {

constexpr int first_slot_row = 8;  // slots 1-3 lie on row 8
constexpr int slots_per_row = 3;
constexpr const char* slot_columns[slots_per_row] = {"6", "31", "56"};
constexpr std::size_t watermark_date_chars = 10;   // weekday, month and day
constexpr std::size_t watermark_year_at = 20;      // the year and the line feed
constexpr const char* problem_row = "\x1b[22;2H";  // below the panel, above the operator's lines

// The watermark's weekday, month and day; a short watermark gives what it has.
std::string watermark_date() {
    return call.watermark.substr(0, watermark_date_chars);
}

// The watermark from the year on, up to its NUL: the year and the line feed.
std::string watermark_year() {
    if (call.watermark.size() <= watermark_year_at) return {};
    std::string year = call.watermark.substr(watermark_year_at);
    return year.substr(0, year.find('\0'));
}

struct RefusalTexts {
    const char* notice;
    const char* log_word;
};

RefusalTexts texts_of(RefusalCode code) {
    switch (code) {
        case unwanted:
            return {" > UNWANTED FILE ON THIS BOARD", "refused"};
        case archive_failed:
            return {" > ARCHIVE CHECK FAILED !!!   ", "bad CRC"};
        case duplicate:
            return {" > ALREADY EXISTING ON THE BBS", " double"};
        case short_description:
            return {" > DESCRIPTION INSUFFICIENT !!", "descrip"};
        case passed:
        case test_stopped:
            break;
    }
    return {"", ""};
}

}  // namespace

// asctime's text of the moment in local time, then a line feed and a NUL.
std::string time_text(std::int32_t seconds) {
    std::string text = clock_time_text(seconds);
    text += '\n';
    text += '\0';
    return text;
}

// Slots run 1 to 15, three to a row from row 8, 25 columns apart; the attributes stay set.
std::string slot_text(int count, int slot) {
    int row = first_slot_row + (slot - 1) / slots_per_row;
    const char* column = slot_columns[(slot - 1) % slots_per_row];
    return printf_text("\x1b[%d;%sH", row, column) +
           printf_text("%s%2d > %8s%-4s ", call.color_window.c_str(), count,
                       call.upload_name.c_str(), call.upload_ext.c_str());
}

// Dated with the watermark read at the start of this run, not with the upload's own date.
std::string newupl_line() {
    return printf_text("%s%s \t %-36s %.10s %s", call.upload_name.c_str(), call.upload_ext.c_str(),
                       call.user_name.c_str(), watermark_date().c_str(), watermark_year().c_str());
}

std::string radupli_line(RefusalCode code) {
    return printf_text("%s%s\t%-36s %s %.10s %s", call.upload_name.c_str(), call.upload_ext.c_str(),
                       call.user_name.c_str(), texts_of(code).log_word, watermark_date().c_str(),
                       watermark_year().c_str());
}

// The file's name as the log gave it, after its directory.
std::string refusal_notice(RefusalCode code) {
    std::string file = call.upload_name + call.upload_ext;
    return printf_text("\x1b[5;16H%s File %s%s %s", call.color_alert.c_str(), file.c_str(),
                       texts_of(code).notice, call.color_reset.c_str());
}

// The allowance at row 16, then files and Kb uploaded with their averages on rows 19 and 20.
std::string panel_figures_text(std::int32_t download_allowed) {
    return printf_text("%s\x1b[16;71H%5d\x1b[19;40H%5u\x1b[13C%5.2f\x1b[20;40H%5u\x1b[13C%5.2f%s",
                       call.color_panel.c_str(), static_cast<int>(download_allowed),
                       static_cast<unsigned>(call.uploads), static_cast<double>(call.files_average),
                       static_cast<unsigned>(call.upload_kb), static_cast<double>(call.kb_average),
                       call.color_reset.c_str());
}

// The operator's line goes below the panel, and the cursor back to where the caller's screen has
// it.
void show_local_problem(std::string_view text) {
    console_write(std::string("\x1b"
                              "7") +
                  problem_row + std::string(text) +
                  "\x1b[K\x1b"
                  "8");
}
