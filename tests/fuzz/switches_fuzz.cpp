// Any command line (arguments split at NUL bytes): the switches choose at most one job,
// name only flags of the caller's four flag bytes, and a call left with a job but no time
// never goes on.
#include <cstdint>
#include <string_view>
#include <vector>

#include "door/call_state.h"
#include "door/command_line.h"
#include "door/door_exits.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    std::string_view line = input_bytes(data, size);
    std::vector<std::string_view> args;
    while (!line.empty()) {
        std::size_t end = line.find('\0');
        if (end == std::string_view::npos) end = line.size();
        args.push_back(line.substr(0, end));
        line.remove_prefix(end == line.size() ? end : end + 1);
    }
    reset_call_state();
    bool left = false;
    try {
        parse_switches(args);
    } catch (const LeaveCall&) {
        left = true;
    }

    int jobs =
        call.upload_mode * 8 + call.after_call_mode * 4 + call.compare_mode * 2 + call.request_mode;
    fuzz_check(jobs == 0 || jobs == 12 || jobs == 8 || jobs == 2 || jobs == 1,
               "at most one job, the after-call check only with the upload check");
    fuzz_check(call.batch_flag_set >= 0 && call.batch_flag_set <= 3 && call.single_flag_set >= 0 &&
                   call.single_flag_set <= 3,
               "flag sets within the caller's four flag bytes");
    fuzz_check(call.batch_flag_bit >= 0 && call.batch_flag_bit <= 7 && call.single_flag_bit >= 0 &&
                   call.single_flag_bit <= 7,
               "flag bits within a byte");
    if (!left)
        fuzz_check(call.door_time_limit > 0 || call.upload_mode == 1,
                   "every job but the upload check has time left");
    return 0;
}
