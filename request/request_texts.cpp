// The request's lines composed as the system writes them, without sending them.
#include "request/request_texts.h"

#include "host/dos_text.h"
#include "host/printf_text.h"

namespace {

constexpr int first_listing_row = 8;  // inside the frame, rows 8 to 12

}  // namespace

// The name and the caller right-aligned in their columns, then the date of the request.
std::string request_log_line(std::string_view file_name, std::string_view user_name,
                             std::string_view date) {
    return printf_text("%13s - %36s %s\n", std::string(file_name).c_str(),
                       std::string(user_name).c_str(), std::string(date).c_str());
}

// Each command comes after a line end, so the batch begins with an empty line and ends without one.
std::string transfer_command(TransferProtocol protocol, std::string_view area_dir,
                             std::string_view file_name, std::string_view download_dir) {
    return printf_text(
        protocol == TransferProtocol::single_file ? "\ncopy %s%s %s\\dolbin.dwl" : "\ncopy %s%s %s",
        std::string(area_dir).c_str(), std::string(file_name).c_str(),
        std::string(download_dir).c_str());
}

// Files 1 and 2 share row 8, 3 and 4 row 9, and so on to row 12.
std::string listing_line(int n, std::string_view file_name, std::int32_t size_bytes) {
    int row = first_listing_row - 1 + (n + 1) / 2;
    return printf_text(
        n % 2 == 1 ? "\x1b[%d;3H %2d > %-12s   %6ld bytes" : "\x1b[%d;43H%2d > %-12s   %6ld bytes",
        row, n, std::string(file_name).c_str(), static_cast<long>(size_bytes));
}

// A run of spaces is one separator and gives no empty name.
std::vector<std::string> request_names(std::string_view line) {
    std::vector<std::string> names;
    for (std::string_view word : split_words(line)) names.emplace_back(word);
    return names;
}

// The name is put after an area's directory: a separator, a drive or ".." in it would lead
// the search, and the copy, out of the file areas.
bool is_plain_file_name(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}
