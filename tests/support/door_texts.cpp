#include "tests/support/door_texts.h"

#include <chrono>

#include "host/console_cp437.h"

namespace {

constexpr std::string_view status_attribute = "\x1b[0;30;47m";  // 112, black on light grey
constexpr std::string_view normal_attribute = "\x1b[0;37;40m";  // 7, light grey on black
constexpr std::string_view mark_attribute = "\x1b[0;1;37;44m";  // 31, white on blue
constexpr std::string_view closing_start = "\x1b[1;1H FILEWARDEN vers. 3.0F - ";
constexpr std::string_view closing_mark = "\xC4\xC4\xC5\xC4\xC4";  // ──┼──

const auto aged_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);

}  // namespace

namespace {

std::string padded_left(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string padded_right(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

// The name left-aligned in 34 columns, the level in 5, the speed right-aligned in 4 and the
// minutes left in 5; a longer value is kept whole.
std::string status_name_line(std::string_view name, unsigned level, int baud, int time_left) {
    return " Name: " + padded_left(std::string(name), 34) +
           "- Level: " + padded_left(std::to_string(level), 5) +
           " - Bd: " + padded_right(std::to_string(baud), 4) +
           "- Time: " + padded_left(std::to_string(time_left), 5) + " ";
}

// The legend and the name line in black on grey, then back to light grey.
std::string status_lines_bytes(std::string_view name, unsigned level, int baud, int time_left) {
    std::string bytes(status_attribute);
    bytes += "\x1b[23;1H";
    bytes += " [ F1 ] Back to BBS     [ F2 ] That's it for today    [ F3 ] It's over for you..";
    const std::string line = status_name_line(name, level, baud, time_left);
    std::string_view rest = line;
    bytes += "\x1b[24;1H";
    bytes += rest.substr(0, 80);
    if (rest.size() > 80) {
        bytes += "\x1b[25;1H";
        bytes += rest.substr(80, 80);
    }
    bytes += normal_attribute;
    return bytes;
}

// Checks the fixed parts of the closing line; the sign-off between them is free text.
std::string closing_line_fault(std::string_view bytes, ScreenBytes kind) {
    if (!bytes.starts_with(closing_start))
        return "does not begin with the cursor at row 1 and the version";
    std::string mark =
        std::string(mark_attribute) + std::string(closing_mark) + std::string(normal_attribute);
    if (kind == ScreenBytes::utf8) mark = cp437_to_utf8(mark);
    std::size_t at = bytes.find(mark, closing_start.size());
    if (at == std::string_view::npos) return "has no ──┼── in white on blue, back to light grey";
    for (char c : bytes.substr(closing_start.size(), at - closing_start.size())) {
        if (static_cast<unsigned char>(c) < 32) return "has a control byte in its sign-off";
    }
    std::string_view end = bytes.substr(at + mark.size());
    if (!end.ends_with(console_end_bytes))
        return "does not leave the default attributes, a visible cursor and the wrap on";
    end.remove_suffix(console_end_bytes.size());
    if (end != "\n" && end != "\r\n") return "goes on after the mark";
    return "";
}

// The screen as it stood before the last occurrence of marker.
std::string before_last(std::string_view bytes, std::string_view marker) {
    std::size_t at = bytes.rfind(marker);
    return std::string(at == std::string_view::npos ? bytes : bytes.substr(0, at));
}

// Dates the file a year back.
void age_file(const std::filesystem::path& path) {
    std::filesystem::last_write_time(path, aged_time);
}

// True when the file's time stamp moved on from the aged one.
bool written_since_aged(const std::filesystem::path& path) {
    return std::filesystem::last_write_time(path) > aged_time + std::chrono::hours(1);
}

std::string exit_path_fault(std::string_view local, ScreenBytes kind) {
    std::size_t clear = local.rfind(exit_clear_bytes);
    if (clear == std::string_view::npos)
        return "the screens were never cleared for the closing line";
    std::string fault = closing_line_fault(local.substr(clear + exit_clear_bytes.size()), kind);
    return fault.empty() ? fault : "the closing line " + fault;
}
