// The caller's counters kept in call, security level to Kb of the day, as seven words of the
// user record in file order: the one decoding and encoding of them for EXITINFO.BBS and USERS.BBS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bbsfiles/user_record.h"

constexpr std::size_t caller_counters_at = user_security_at;  // the first word, in the record
constexpr std::size_t caller_counters_bytes = user_today_kb_at + 2 - caller_counters_at;

static_assert(caller_counters_bytes == 14);
static_assert(user_written_counters_at >= caller_counters_at &&
              user_written_counters_at + user_written_counters_bytes <=
                  caller_counters_at + caller_counters_bytes);

// Sets security, calls, uploads, downloads, upload_kb, download_kb and today_kb from the words
// that begin at the record's security level.
void decode_caller_counters(std::span<const std::uint8_t, caller_counters_bytes> words);

// Puts those seven counters of call into the words, in the record's order from its security level.
void encode_caller_counters(std::span<std::uint8_t, caller_counters_bytes> words);

// Puts the five counters a refusal corrects and the BBS takes back (uploads, downloads, upload_kb,
// download_kb, today_kb) into the words that begin at the record's files uploaded.
void encode_written_counters(std::span<std::uint8_t, user_written_counters_bytes> words);
