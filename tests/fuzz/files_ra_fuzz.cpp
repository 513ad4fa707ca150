// FILES.RA of any bytes, for a caller of any level: every record in the file gives its two
// directories as stored, completed only for an area the caller may reach; a record past the
// end of the file, and an index outside 0 to 199, is no area.
#include <algorithm>
#include <cstdint>
#include <string>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kept_bytes = file_area_count * file_area_record_bytes;

// True when the text ends with a backslash or a slash.
bool ends_in_separator(const std::string& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// Checks one record index against the bytes of the file.
void check_area(const std::string& bytes, std::uint16_t security, std::int16_t n) {
    int reachable = read_file_area(n);
    std::size_t record = static_cast<std::size_t>(std::max<std::int16_t>(n, 0)) * 126;
    if (n < 0 || n >= file_area_count || record + file_area_record_bytes > bytes.size()) {
        fuzz_check(reachable == 0 && call.area_dir.empty() && call.list_path.empty(),
                   "a record outside the file is no area");
        return;
    }
    std::string area_dir = pstring_at(bytes, record + 32, 41);
    std::string list_dir = pstring_at(bytes, record + 73, 41);
    std::uint16_t level = word_at(bytes, record + 114);
    bool may_reach = level <= security && !area_dir.empty();
    fuzz_check(reachable == (may_reach ? 1 : 0), "reached by level, when it has a directory");
    if (!may_reach) {
        fuzz_check(call.area_dir == area_dir && call.list_path == list_dir,
                   "an area out of reach keeps both strings as stored");
        return;
    }
    fuzz_check(ends_in_separator(call.area_dir) && call.area_dir.starts_with(area_dir) &&
                   call.area_dir.size() <= area_dir.size() + 1,
               "the area directory completed with one separator");
    std::string list_base = list_dir.empty() ? call.area_dir : list_dir;
    fuzz_check(call.list_path.starts_with(list_base) && call.list_path.ends_with("files.bbs") &&
                   ends_in_separator(call.list_path.substr(0, call.list_path.size() - 9)),
               "the list is files.bbs in the list directory, else in the area directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    if (size < 2) return 0;
    // Two bytes of the caller's level, then the file.
    auto security = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    std::string bytes(input_bytes(data + 2, size - 2));
    write_scratch_file("FILES.RA", bytes);
    forget_kept_listings();
    reset_call_state();
    call.security = security;
    bytes.resize(std::min(bytes.size(), kept_bytes));

    // The first records, the last whole one and the one after it, and the ends of the range:
    // every call reads the file anew, so not all 200 of a large file.
    auto records = static_cast<std::int16_t>(std::min<std::size_t>(bytes.size() / 126, 200));
    for (std::int16_t n = 0; n <= std::min<std::int16_t>(records, 16); ++n)
        check_area(bytes, security, n);
    for (std::int16_t n : {static_cast<std::int16_t>(records - 1), records, std::int16_t{-1},
                           std::int16_t{199}, std::int16_t{200}})
        check_area(bytes, security, n);
    return 0;
}
