// USERS.BBS under the BBS's system directory: 158-byte records, no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/binary_files.h"

constexpr std::size_t user_record_bytes = 158;

struct UserRecord {
    std::array<std::uint8_t, user_record_bytes> bytes{};
};
static_assert(sizeof(UserRecord) == user_record_bytes);

// The counters of one record that the comparison looks at.
struct UserCounters {
    std::uint16_t security = 0;
    std::uint16_t calls = 0;
    std::uint16_t uploads = 0;
    std::uint16_t upload_kb = 0;
    std::uint16_t downloads = 0;
    std::uint16_t download_kb = 0;
    std::uint16_t msgs_posted = 0;
};

UserCounters user_counters(const UserRecord& record);  // the counters at their places in the record

// The user file read from the start, one whole record after another.
struct UserFileReader {
    FileHandle file;
};

std::optional<UserFileReader> open_user_file();    // USERS.BBS of sys_path for reading; nothing when it cannot be opened
bool next_user_record(UserFileReader& reader, UserRecord& record);  // true and the next whole record; false at the end

// Hands visit the counters of every record in file order, in one buffered pass; 1 when the file
// was read, 0 when it could not be opened. A partial last record is no record.
template <class Visit>
int scan_user_counters(Visit&& visit) {
    std::optional<UserFileReader> reader = open_user_file();
    if (!reader) return 0;
    UserRecord record;
    while (next_user_record(*reader, record)) visit(user_counters(record));
    return 1;
}
