// USERS.BBS of any bytes: the scan visits every whole record with the counters at their
// places; the search for a name (given first in the input: a length byte and the characters)
// finds the first record of that name, compared without regard to case within the name's field
// of the record however far its length byte counts;
// a record's counters are read at their places, and writing them back changes the record's
// five words and nothing else.
#include <cstdint>
#include <string>

#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "host/dos_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t record_bytes = 158;

constexpr std::size_t name_bytes = 36;  // the name's field: its length byte and 35 characters

// The name of record n as the record holds it: its length byte, cut at the end of its field.
std::string record_name(const std::string& bytes, std::size_t n) {
    return pstring_at(bytes, n * record_bytes, name_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_directory();
    if (size < 1 || size < 1u + data[0]) return 0;
    std::string wanted(input_bytes(data + 1, data[0]));
    std::string bytes(input_bytes(data + 1 + data[0], size - 1 - data[0]));
    write_scratch_file("USERS.BBS", bytes);
    reset_call_state();
    const std::size_t records = bytes.size() / record_bytes;

    std::size_t visited = 0;
    scan_user_counters([&](const UserCounters& counters) {
        std::size_t at = visited * record_bytes;
        fuzz_check(visited < records, "only whole records");
        fuzz_check(counters.msgs_posted == word_at(bytes, at + 128) &&
                       counters.security == word_at(bytes, at + 132) &&
                       counters.download_kb == word_at(bytes, at + 142),
                   "the counters at their places");
        ++visited;
    });
    fuzz_check(visited == records, "every whole record visited");

    FileHandle users = open_user_file("rb+");
    fuzz_check(users != nullptr, "the file opens");
    std::optional<std::int64_t> found = find_user_record(users.get(), wanted);
    std::optional<std::size_t> expected;
    for (std::size_t n = 0; n < records && !expected; ++n) {
        if (dos_equal(record_name(bytes, n), wanted)) expected = n;
    }
    fuzz_check(found.has_value() == expected.has_value() &&
                   (!found || static_cast<std::size_t>(*found) == *expected),
               "the first record of the name");
    if (!found) return 0;
    fuzz_check(dos_equal(call.user_name, wanted), "the name as the record spells it");

    auto n = static_cast<std::size_t>(*found);
    fuzz_check(read_user_counters(users.get(), *found) == 1, "a whole record's counters are read");
    fuzz_check(call.security == word_at(bytes, n * record_bytes + 132) &&
                   call.today_kb == word_at(bytes, n * record_bytes + 144),
               "the counters of that record");
    call.uploads = 0x1234;
    call.downloads = 0x5678;
    call.upload_kb = 0x9abc;
    call.download_kb = 0xdef0;
    call.today_kb = 0x0102;
    fuzz_check(write_user_counters(users.get(), *found) == 1, "the counters are written");
    users.reset();
    std::string expected_bytes = bytes;
    const std::uint16_t words[] = {0x1234, 0x5678, 0x9abc, 0xdef0, 0x0102};
    for (std::size_t i = 0; i < 5; ++i) {
        expected_bytes[n * record_bytes + 136 + 2 * i] = static_cast<char>(words[i] & 0xFF);
        expected_bytes[n * record_bytes + 137 + 2 * i] = static_cast<char>(words[i] >> 8);
    }
    fuzz_check(read_scratch_file("USERS.BBS") == expected_bytes,
               "only the record's five words change");
    return 0;
}
