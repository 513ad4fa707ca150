// The system log's line styles: the search keys of each style, its day lines and time stamps,
// and where an upload line holds its marker and its path.
#include "uploads/log_style.h"

#include <optional>
#include <string>
#include <string_view>

#include "door/call_state.h"
#include "host/dos_text.h"

namespace {

constexpr std::string_view day_line_start = "----------  ";         // the dashed style's day line
constexpr std::string_view time_stamp_shape = "> ## @@@ ##:##:##";  // the other style's stamp

// The first n characters of the piece against the key, without regard to case, as a C
// string compare sees them: a piece that ends early sorts before.
bool sorts_at_or_after(std::string_view piece, std::string_view key) {
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto mine = static_cast<unsigned char>(i < piece.size() ? dos_upper(piece[i]) : '\0');
        auto theirs = static_cast<unsigned char>(dos_upper(key[i]));
        if (mine != theirs) return mine > theirs;
    }
    return true;
}

// True when the piece begins with the other style's time stamp, "> 19 Dec 05:45:59" or
// ">  5 Jan 00:00:01": in the shape, # is a digit and @ a letter; a day below 10 has a blank
// for its first digit.
bool has_time_stamp(std::string_view piece) {
    if (piece.size() < time_stamp_shape.size()) return false;
    for (std::size_t i = 0; i < time_stamp_shape.size(); ++i) {
        char c = piece[i];
        bool digit = c >= '0' && c <= '9';
        bool letter = dos_upper(c) >= 'A' && dos_upper(c) <= 'Z';
        bool fits = time_stamp_shape[i] == '#'   ? digit || (i == 2 && c == ' ')
                    : time_stamp_shape[i] == '@' ? letter
                                                 : c == time_stamp_shape[i];
        if (!fits) return false;
    }
    return true;
}

}  // namespace

// The watermark's parts lie at fixed positions of its time text.
void build_search_keys() {
    const std::string& mark = call.watermark;
    if (call.log_style == 1) {
        call.day_key = std::string(day_line_start) + mark.substr(0, 4) + mark.substr(8, 3) +
                       mark.substr(4, 4) + mark.substr(22, 2);
        call.time_key = "> " + mark.substr(11, 8);
    } else {
        call.day_key = "> " + mark.substr(8, 3) + mark.substr(4, 4);
        call.time_key = call.day_key + mark.substr(11, 8);
    }
}

bool opens_watermark_day(std::string_view piece) {
    return dos_starts_with(piece, call.day_key);
}

// The log runs forward in time, so every other day it names once the watermark's day began is
// later.
bool of_a_later_day(std::string_view piece) {
    bool dated = call.log_style == 1 ? piece.starts_with(day_line_start) : has_time_stamp(piece);
    return dated && !dos_starts_with(piece, call.day_key);
}

bool stamped_at_or_after_watermark(std::string_view piece) {
    return !piece.empty() && piece.front() == '>' && sorts_at_or_after(piece, call.time_key);
}

bool is_upload_line(std::string_view piece) {
    return piece.find(" Upload ") != std::string_view::npos;
}

// No file has wildcards in its name, and a search would take them for others.
std::optional<std::string> upload_path_of(std::string_view piece) {
    std::size_t bracket = piece.find(']');
    if (bracket == std::string_view::npos || piece.size() < bracket + 3) return std::nullopt;
    std::string_view path = piece.substr(bracket + 2, piece.size() - bracket - 3);
    if (path.empty() || path.find_first_of("*?") != std::string_view::npos) return std::nullopt;
    return std::string(path);
}
