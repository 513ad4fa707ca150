// EXITINFO.BBS of any bytes, with any choice of flag sets: a file too short for the caller's
// record ends the door and stays as it was; any other is read at its places, and the write-back
// changes the two flags' bytes and the eight counters and nothing else.
#include <cstdint>
#include <string>

#include "bbsfiles/exitinfo.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t flags_at = 361;
constexpr std::size_t counters_at = 373;
constexpr std::size_t counters_bytes = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    if (size < 1) return 0;
    // The first byte chooses the flags' sets: the batch flag's in bits 0-1, the single-file's in
    // 2-3.
    std::uint8_t choice = data[0];
    std::string before(input_bytes(data + 1, size - 1));
    write_scratch_file("EXITINFO.BBS", before);
    reset_call_state();
    call.batch_flag_set = static_cast<std::int16_t>(choice & 3);
    call.single_flag_set = static_cast<std::int16_t>((choice >> 2) & 3);

    bool ended = false;
    try {
        read_exitinfo();
    } catch (const FatalEnd&) {
        ended = true;
    }
    fuzz_check(ended == (before.size() < exitinfo_least_bytes),
               "only a short record ends the door");
    if (ended) {
        write_exitinfo();
        fuzz_check(read_scratch_file("EXITINFO.BBS") == before,
                   "an unread record is never written");
        return 0;
    }
    fuzz_check(call.security == word_at(before, 373) && call.minutes_used == word_at(before, 387),
               "the counters at their places");
    fuzz_check(call.user_name == pstring_at(before, 241, 36), "the name within its field");
    fuzz_check(
        call.batch_flags == static_cast<std::uint8_t>(before[flags_at + (choice & 3)]) &&
            call.single_flags == static_cast<std::uint8_t>(before[flags_at + ((choice >> 2) & 3)]),
        "each flag byte of its set");

    // The job changes what it may change; the exit path writes it back.
    call.batch_flags = static_cast<std::uint8_t>(~call.batch_flags);
    call.single_flags = static_cast<std::uint8_t>(call.single_flags + 1);
    call.security = static_cast<std::uint16_t>(call.security + 1);
    call.minutes_used = 1000;
    call.msgs_posted = static_cast<std::uint16_t>(call.msgs_posted + 7);
    call.user_name += "X";
    write_exitinfo();

    std::string expected = before;
    // Where both lie in one set, the single-file byte is written last.
    expected[flags_at + (choice & 3)] = static_cast<char>(call.batch_flags);
    expected[flags_at + ((choice >> 2) & 3)] = static_cast<char>(call.single_flags);
    const std::uint16_t counters[] = {call.security,  call.calls,       call.uploads,
                                      call.downloads, call.upload_kb,   call.download_kb,
                                      call.today_kb,  call.minutes_used};
    for (std::size_t i = 0; i < counters_bytes / 2; ++i) {
        expected[counters_at + 2 * i] = static_cast<char>(counters[i] & 0xFF);
        expected[counters_at + 2 * i + 1] = static_cast<char>(counters[i] >> 8);
    }
    fuzz_check(read_scratch_file("EXITINFO.BBS") == expected,
               "only the flags' bytes and the eight counters change");
    return 0;
}
