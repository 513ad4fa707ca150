// RA-UDUP.DAT of any bytes, in either log style: the watermark is the file's 26-byte time
// text when it holds a whole one, else today at midnight; the file then holds this run's
// start, and the two search keys have their lengths.
#include <cstdint>
#include <string>

#include "door/call_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"
#include "uploads/upload_texts.h"
#include "uploads/watermark.h"

namespace {

constexpr std::int32_t run_started = 1'766'152'800;  // a Saturday in December, 14:00 UTC

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    if (size < 1) return 0;
    std::string bytes(input_bytes(data + 1, size - 1));
    write_scratch_file("RA-UDUP.DAT", bytes);
    reset_call_state();
    set_fake_time(run_started);
    call.log_style = static_cast<std::int16_t>(data[0] % 3);

    update_watermark();

    std::string now = time_text(run_started);
    std::string stored = as_read(bytes).substr(0, time_text_bytes);
    bool whole = stored.size() == time_text_bytes && stored[25] == '\0';
    std::string expected = whole ? stored : now.substr(0, 11) + "00:00:00" + now.substr(19);
    fuzz_check(call.watermark == expected, "the stored time text, else today at midnight");
    fuzz_check(read_scratch_file("RA-UDUP.DAT") == with_crlf(now), "this run's start is kept");
    if (call.log_style == 1) {
        fuzz_check(call.day_key.size() == 25 && call.day_key.starts_with("----------  ") &&
                       call.time_key.size() == 10 && call.time_key.starts_with("> "),
                   "the dashed style's keys");
    } else {
        fuzz_check(call.day_key.size() == 9 && call.day_key.starts_with("> ") &&
                       call.time_key.size() == 17 && call.time_key.starts_with(call.day_key),
                   "the other style's keys");
    }
    return 0;
}
