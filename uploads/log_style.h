// The system log's line styles: the two keys built from the watermark, the lines that open or
// stamp a day, and the shape of an upload line. CONFIG.RA's style byte (log_style) picks the
// style; the scan walks the log with these rules and knows no style itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Fills day_key and time_key from the watermark's time text: in style 1 "----------  Sat 19 Dec
// 26" and "> 05:45:59"; in any other "> 19 Dec " and "> 19 Dec 05:45:59". A day below 10 is a
// blank and its digit, as the time text has it.
void build_search_keys();

// True when the piece begins with day_key, without regard to case: the watermark's day line in
// style 1, a time stamp of the watermark's day in any other.
bool opens_watermark_day(std::string_view piece);

// True when the piece opens or stamps another day than the watermark's: in style 1 a day line
// ("----------  "), in any other a time stamp ("> 19 Dec 05:45:59", ">  5 Jan 00:00:01"), that
// does not begin with day_key.
bool of_a_later_day(std::string_view piece);

// True when the piece begins with ">" and its first characters, as many as time_key has, sort
// at or after time_key without regard to case; in every style.
bool stamped_at_or_after_watermark(std::string_view piece);

// True when the piece holds " Upload ", case as written: an upload line in every style.
bool is_upload_line(std::string_view piece);

// The upload's path: from two characters after the piece's first "]" to its end, less its last
// character (the line feed); nothing without a "]", with no path there, or with wildcards in it.
// In every style.
std::optional<std::string> upload_path_of(std::string_view piece);
