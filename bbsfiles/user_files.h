// USERS.BBS under the BBS's system directory (158-byte records, no header): the caller's record
// and everyone's counters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bbsfiles/user_file_blocks.h"
#include "bbsfiles/user_record.h"
#include "host/file_binary.h"
#include "host/file_blocks.h"
#include "host/file_locks.h"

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

// The compared counters decoded where they lie in a record in memory.
inline UserCounters user_counters(const std::uint8_t* record) {
    UserCounters counters;
    counters.msgs_posted = user_word(record, user_msgs_posted_at);
    counters.security = user_word(record, user_security_at);
    counters.calls = user_word(record, user_calls_at);
    counters.uploads = user_word(record, user_uploads_at);
    counters.downloads = user_word(record, user_downloads_at);
    counters.upload_kb = user_word(record, user_upload_kb_at);
    counters.download_kb = user_word(record, user_download_kb_at);
    return counters;
}

std::string user_file_path();  // USERS.BBS of sys_path
// USERS.BBS of sys_path, "rb" or "rb+"; null when it cannot be opened.
FileHandle open_user_file(const char* mode);

// Hands visit the counters of every whole record in file order, in one pass of large blocks;
// 1 when the file was read, 0 (nothing visited) when it could not be opened.
template <class Visit>
int scan_user_counters(Visit&& visit) {
    BlockFile file = open_block_file(user_file_path());
    if (!file) return 0;
    walk_user_records(file.source(), [&](const std::uint8_t* record, std::int64_t) {
        visit(user_counters(record));
        return true;
    });
    return 1;
}

// The number of the first record whose name equals name without regard to case, with user_name
// then spelled as that record spells it; nothing (user_name unchanged) when no record has it.
std::optional<std::int64_t> find_user_record(OpenFile* users, std::string_view name);

// 1 with security, calls, uploads, downloads, upload_kb, download_kb and today_kb read from the
// record; 0, nothing changed, when the record is no longer whole in the file.
int read_user_counters(OpenFile* users, std::int64_t record);

// 1 with the record's bytes locked against the doors of other nodes until the lock is let go;
// 0 when another program held them for lock_patience_ms or the file takes no lock. Waits.
int lock_user_record(OpenFile* users, std::int64_t record, FileLock& lock);

// 1 when uploads, downloads, upload_kb, download_kb and today_kb are written over the record's
// five words and flushed; 0, the file untouched, when the record is no longer whole in it.
// Made under the record's lock, with the counters read again under it.
int write_user_counters(OpenFile* users, std::int64_t record);
