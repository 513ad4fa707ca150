// LASTCALL.BBS of any bytes: a file shorter than the last record's fields is one that cannot be
// read and changes nothing; any other gives the name and the speed at their places from its end.
#include <cstdint>
#include <string>

#include "bbsfiles/last_caller.h"
#include "door/call_state.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    std::string bytes(input_bytes(data, size));
    write_scratch_file("LASTCALL.BBS", bytes);
    reset_call_state();
    call.baud = 2400;
    call.last_caller_name = "before";

    int read = read_last_caller();
    if (bytes.size() < 80) {
        fuzz_check(read == 0 && call.baud == 2400 && call.last_caller_name == "before",
                   "a short file changes nothing");
        return 0;
    }
    std::size_t name_at = bytes.size() - 80;
    std::size_t speed_at = bytes.size() - 61;
    fuzz_check(read == 1, "a file of a whole record is read");
    fuzz_check(call.last_caller_name == pstring_at(bytes, name_at, speed_at - name_at),
               "the name from its place, cut where the speed's field begins");
    fuzz_check(call.baud == word_at(bytes, speed_at), "the speed from its place");
    fuzz_check(read_scratch_file("LASTCALL.BBS") == bytes, "nothing is written to it");
    return 0;
}
