// USERS.BBS's records found by name, their counters read, locked and written back in place.
#include "bbsfiles/user_files.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "bbsfiles/caller_counters.h"
#include "bbsfiles/pstring.h"
#include "door/call_state.h"
#include "host/dos_text.h"

namespace {

// The record's first byte in the file; offsets are 64-bit, so any number of records is reached.
std::int64_t record_offset(std::int64_t record) {
    return record * static_cast<std::int64_t>(user_record_bytes);
}

// True while the whole record still lies inside the file as it is now.
bool record_in_file(OpenFile* users, std::int64_t record) {
    return record >= 0 && record_offset(record + 1) <= file_size(users);
}

}  // namespace

std::string user_file_path() {
    return call.sys_path + "USERS.BBS";
}

FileHandle open_user_file(const char* mode) {
    return open_binary(user_file_path(), mode);
}

// One pass from the first record; the length byte rules out most records before any character.
// A length byte that counts past the name's field stands for the whole field, as the reader of
// the name takes it.
std::optional<std::int64_t> find_user_record(OpenFile* users, std::string_view name) {
    std::optional<std::int64_t> found;
    walk_user_records(stream_blocks(users), [&](const std::uint8_t* record, std::int64_t number) {
        const std::size_t length = std::min<std::size_t>(record[user_name_at], user_name_bytes - 1);
        if (length != name.size()) return true;
        std::string_view stored =
            pstring_in(std::span(record, user_record_bytes), user_name_at, user_name_bytes);
        if (!dos_equal(stored, name)) return true;
        call.user_name = std::string(stored);
        found = number;
        return false;
    });
    return found;
}

// The seven words are read in one piece, as they lie in the record.
int read_user_counters(OpenFile* users, std::int64_t record) {
    std::array<std::uint8_t, caller_counters_bytes> words{};
    if (!record_in_file(users, record)) return 0;
    if (read_at(users, record_offset(record) + static_cast<std::int64_t>(caller_counters_at),
                words) != words.size())
        return 0;
    decode_caller_counters(words);
    return 1;
}

// The whole record is locked, as the BBS's own programs lock a user's record, not only the
// words the door writes.
int lock_user_record(OpenFile* users, std::int64_t record, FileLock& lock) {
    const auto record_bytes = static_cast<std::int64_t>(user_record_bytes);
    return lock_file_bytes(users, record_offset(record), record_bytes, lock_patience_ms, lock) ==
                   LockResult::held
               ? 1
               : 0;
}

// Writing back mirrors the reading; the file is never extended and no other byte changes.
int write_user_counters(OpenFile* users, std::int64_t record) {
    std::array<std::uint8_t, user_written_counters_bytes> words{};
    encode_written_counters(words);
    if (!record_in_file(users, record)) return 0;
    return write_at(users,
                    record_offset(record) + static_cast<std::int64_t>(user_written_counters_at),
                    words)
               ? 1
               : 0;
}
