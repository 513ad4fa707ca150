// UNWANTED.FIL of any text against an upload of any name (the name, then a NUL, then the
// file): the check reads the list to its end, and an entry of the upload's own base name on a
// line of its own always refuses it, whatever stands before that line.
#include <cstdint>
#include <string>

#include "door/call_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "uploads/upload_checks.h"
#include "uploads/upload_in_hand.h"
#include "uploads/upload_verification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    std::string input(input_bytes(data, size));
    std::size_t split = input.find('\0');
    if (split == std::string::npos) return 0;
    reset_call_state();
    call.upload_path = "C:\\UPLOAD\\" + input.substr(0, split);
    take_upload();
    std::string list = input.substr(split + 1);

    write_scratch_file("UNWANTED.FIL", list);
    RefusalCode code = check_unwanted();
    fuzz_check(code == passed || code == unwanted, "unwanted or passed");

    // An entry is read in pieces of 13 characters and a line end; a Ctrl-Z ends the list.
    const std::string& name = call.upload_name;
    if (name.empty() || name.size() > 13 || list.find('\x1a') != std::string::npos ||
        name.find_first_of("\r\n\x1a") != std::string::npos)
        return 0;
    write_scratch_file("UNWANTED.FIL", list + "\r\n" + name + "\r\n");
    fuzz_check(check_unwanted() == unwanted, "the upload's own base name refuses it");
    return 0;
}
