// The BBS's 158-byte user record: each record of USERS.BBS, and the caller's record inside
// EXITINFO.BBS from exitinfo_user_record_at on. Offsets count from the record's first byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsfiles/pstring.h"

constexpr std::size_t user_record_bytes = 158;
constexpr std::size_t exitinfo_user_record_at = 241;  // the caller's record in EXITINFO.BBS

constexpr std::size_t user_name_at = 0;      // PString: length byte, then the characters
constexpr std::size_t user_name_bytes = 36;  // the name's field: its length byte and 35 characters
constexpr std::size_t user_flags_at = 120;   // flag sets A-D, one byte each
constexpr std::size_t user_msgs_posted_at = 128;  // words from here on, little-endian
constexpr std::size_t user_last_read_at = 130;
constexpr std::size_t user_security_at = 132;
constexpr std::size_t user_calls_at = 134;
constexpr std::size_t user_uploads_at = 136;
constexpr std::size_t user_downloads_at = 138;
constexpr std::size_t user_upload_kb_at = 140;
constexpr std::size_t user_download_kb_at = 142;
constexpr std::size_t user_today_kb_at = 144;
constexpr std::size_t user_minutes_used_at = 146;
constexpr std::size_t user_fields_end_bytes = user_minutes_used_at + 2;  // past the last field read

// The five counters the after-call check writes back: files and Kb, up and down, and Kb today.
constexpr std::size_t user_written_counters_at = user_uploads_at;
constexpr std::size_t user_written_counters_bytes = user_today_kb_at + 2 - user_uploads_at;

static_assert(user_fields_end_bytes <= user_record_bytes);
static_assert(user_name_at + user_name_bytes <= user_flags_at);
static_assert(user_written_counters_bytes == 10);

// The little-endian word at an offset of a record in memory; decoded in place, without a call.
inline std::uint16_t user_word(const std::uint8_t* record, std::size_t at) {
    return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
}
