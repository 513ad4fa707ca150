// CONFIG.RA of any bytes: too short a file ends the door with its message, any other gives
// the values at their places, the system directory always ending with a separator.
#include <cstdint>
#include <string>

#include "bbsfiles/bbs_config.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    std::string bytes(input_bytes(data, size));
    write_scratch_file("CONFIG.RA", bytes);
    reset_call_state();
    bool ended = false;
    try {
        read_config();
    } catch (const FatalEnd&) {
        ended = true;
    }
    fuzz_check(ended == (size < config_ra_least_bytes),
               "only a file too short for its fields ends the door");
    if (ended) return 0;

    // Each string's field runs to the next field read.
    std::string sys_path = pstring_at(bytes, 995, 1374 - 995);
    if (sys_path.empty() || (sys_path.back() != '\\' && sys_path.back() != '/')) sys_path += '\\';
    fuzz_check(call.sys_path == sys_path, "the system directory, with a separator at its end");
    fuzz_check(call.sysop_name == pstring_at(bytes, 1374, 1410 - 1374), "the operator's name");
    fuzz_check(call.log_path == pstring_at(bytes, 1410, 1479 - 1410), "the system log's name");
    auto idle = static_cast<std::int16_t>(word_at(bytes, 1479));
    fuzz_check(call.idle_timeout == idle, "the idle timeout");
    fuzz_check(call.log_style == (bytes[1547] == 1 ? 1 : 0), "the log style is 1 or 0");
    return 0;
}
