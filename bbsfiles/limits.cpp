// LIMITS.CTL: one line per security level, the last line that applies wins.
#include "bbsfiles/limits.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "door/call_state.h"
#include "host/dos_text.h"
#include "host/file_text.h"

namespace {

constexpr std::size_t limits_piece_chars = 79;
constexpr std::uint16_t default_download_kb = 2000;  // when no speed field matches the caller's
constexpr std::array<std::int32_t, 5> speeds = {300, 1200, 2400, 4800, 9600};  // fields 3 to 7

// A line holding nothing but white space is no line of the table.
bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The index of the field that holds the allowance at the caller's speed, or 0 for none.
std::size_t speed_field(std::int32_t baud) {
    for (std::size_t i = 0; i < speeds.size(); ++i)
        if (speeds[i] == baud) return 2 + i;
    return 0;
}

// The line's values replace those of the lines before it.
void apply_line(const std::vector<std::string_view>& fields) {
    call.download_limit_kb = default_download_kb;
    call.files_ratio = 0;
    call.kb_ratio = 0;
    if (fields.size() > 1) call.time_limit = static_cast<std::int16_t>(dos_atoi(fields[1]));
    std::size_t speed_at = speed_field(call.baud);
    if (speed_at != 0 && fields.size() > speed_at)
        call.download_limit_kb = static_cast<std::uint16_t>(dos_atoi(fields[speed_at]));
    if (fields.size() > 7) call.files_ratio = static_cast<std::int16_t>(dos_atoi(fields[7]));
    if (fields.size() > 8) call.kb_ratio = static_cast<std::int16_t>(dos_atoi(fields[8]));
}

}  // namespace

// Lines for levels above the caller's are skipped; a longer line counts as several.
void read_limits() {
    std::optional<TextFile> limits = open_text("LIMITS.CTL", "rt");
    if (!limits) return;
    while (std::optional<std::string> line = read_text_piece(*limits, limits_piece_chars)) {
        if (is_blank(*line)) continue;
        std::vector<std::string_view> fields = split_words(*line);
        if (static_cast<std::uint16_t>(dos_atoi(fields[0])) > call.security) continue;
        apply_line(fields);
    }
}
