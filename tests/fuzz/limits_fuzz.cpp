// LIMITS.CTL of any text, for any caller's level and speed: read to its end without a fault,
// and whatever comes before it, a last line of level 0 (which applies to every caller) wins.
#include <array>
#include <cstdint>
#include <string>

#include "bbsfiles/limits.h"
#include "door/call_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::array<std::int32_t, 8> speeds = {0, 300, 1200, 2400, 4800, 9600, 19200, -1};
constexpr std::string_view last_line = "\r\n0 11 22 33 44 55 66 77 88\r\n";

// The allowance of the last line at a speed: its own field, or 2000 at any other speed.
std::uint16_t last_line_allowance(std::int32_t baud) {
    switch (baud) {
        case 300:
            return 22;
        case 1200:
            return 33;
        case 2400:
            return 44;
        case 4800:
            return 55;
        case 9600:
            return 66;
        default:
            return 2000;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    if (size < 3) return 0;
    // Two bytes of the caller's level and one of the speed, then the table.
    auto security = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    std::int32_t baud = speeds[data[2] % speeds.size()];
    std::string table(input_bytes(data + 3, size - 3));

    reset_call_state();
    call.security = security;
    call.baud = baud;
    write_scratch_file("LIMITS.CTL", table);
    read_limits();

    // A Ctrl-Z ends the file before any line after it.
    if (table.find('\x1a') != std::string::npos) return 0;
    reset_call_state();
    call.security = security;
    call.baud = baud;
    write_scratch_file("LIMITS.CTL", table + std::string(last_line));
    read_limits();
    fuzz_check(call.time_limit == 11 && call.files_ratio == 77 && call.kb_ratio == 88,
               "the last applying line's time and ratios");
    fuzz_check(call.download_limit_kb == last_line_allowance(baud),
               "the last applying line's allowance at the caller's speed");
    return 0;
}
