// The caller's record in EXITINFO.BBS: read at the start, flag bytes and counters written back at
// the end.
#include "bbsfiles/exitinfo.h"

#include <array>
#include <span>
#include <string>

#include "bbsfiles/caller_counters.h"
#include "bbsfiles/pstring.h"
#include "bbsfiles/user_record.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/console.h"
#include "host/file_binary.h"

namespace {

// The caller's record lies at exitinfo_user_record_at, in the layout of a record of USERS.BBS.
constexpr std::size_t in_exitinfo(std::size_t user_field_at) {
    return exitinfo_user_record_at + user_field_at;
}

constexpr std::size_t name_at = in_exitinfo(user_name_at);
constexpr std::size_t flags_at = in_exitinfo(user_flags_at);  // flag sets A-D, one byte each
// The eight counters written back: the caller's seven from the security level, then the minutes.
constexpr std::size_t counters_at = in_exitinfo(caller_counters_at);
constexpr std::size_t minutes_used_at = in_exitinfo(user_minutes_used_at);
constexpr std::size_t written_counters_bytes = user_fields_end_bytes - caller_counters_at;
// One read takes every field.
constexpr std::size_t read_bytes = exitinfo_least_bytes;

static_assert(flags_at == 361 && in_exitinfo(user_msgs_posted_at) == 369 && minutes_used_at == 387);
static_assert(minutes_used_at == counters_at + caller_counters_bytes);
static_assert(in_exitinfo(user_fields_end_bytes) == exitinfo_least_bytes);
static_assert(name_at + user_name_bytes <= read_bytes);
static_assert(in_exitinfo(user_written_counters_at) == 377);

// The eight counters in file order, as they go back to the BBS.
std::array<std::uint8_t, written_counters_bytes> counter_bytes() {
    std::array<std::uint8_t, written_counters_bytes> bytes{};
    encode_caller_counters(std::span(bytes).first<caller_counters_bytes>());
    put_u16le(bytes, minutes_used_at - counters_at, call.minutes_used);
    return bytes;
}

// Writes the flag byte of one set.
bool write_flag_byte(OpenFile* file, std::int16_t set, std::uint8_t flags) {
    std::array<std::uint8_t, 1> byte{flags};
    return write_at(file, static_cast<std::int64_t>(flags_at) + set, byte);
}

}  // namespace

// A file shorter than the fields read is no caller record: it is treated as missing.
void read_exitinfo() {
    FileHandle file = open_binary("EXITINFO.BBS", "rb+");
    std::array<std::uint8_t, read_bytes> bytes{};
    const std::size_t held = file ? read_at(file.get(), 0, bytes) : 0;
    if (held < exitinfo_least_bytes) end_on_unreadable_file("EXITINFO.BBS");
    // A name that runs past the end of its field or of the file is as long as they let it be.
    call.user_name =
        std::string(pstring_in(std::span(bytes).first(held), name_at, user_name_bytes));
    // The flag bytes of the two transfer flags' sets (0 to 3), set A for a switch not given.
    auto flag_byte = [&](std::int16_t set) {
        return bytes[flags_at + static_cast<std::size_t>(set)];
    };
    call.batch_flags = flag_byte(call.batch_flag_set);
    call.single_flags = flag_byte(call.single_flag_set);
    const std::uint8_t* record = bytes.data() + exitinfo_user_record_at;
    call.msgs_posted = user_word(record, user_msgs_posted_at);
    call.last_read = user_word(record, user_last_read_at);
    decode_caller_counters(std::span(bytes).subspan<counters_at, caller_counters_bytes>());
    call.minutes_used = user_word(record, user_minutes_used_at);
    call.exitinfo_read = 1;
}

// The quotient in floating point, or the fallback when there is nothing to divide by.
static float quotient_or(std::uint16_t dividend, std::uint16_t divisor, float fallback) {
    if (divisor == 0) return fallback;
    return static_cast<float>(static_cast<double>(dividend) / static_cast<double>(divisor));
}

// The averages fall back to the dividend, the message ratio to zero.
float compute_averages() {
    call.kb_average = quotient_or(call.download_kb, call.upload_kb, call.download_kb);
    call.files_average = quotient_or(call.downloads, call.uploads, call.downloads);
    return quotient_or(call.calls, call.msgs_posted, 0.0f);
}

// The same five words as in the user file, at their place in the caller's record here.
int write_exitinfo_corrections() {
    if (call.exitinfo_read != 1) return 0;
    FileHandle file = open_binary("EXITINFO.BBS", "rb+");
    std::array<std::uint8_t, user_written_counters_bytes> words{};
    encode_written_counters(words);
    return file && write_at(file.get(), in_exitinfo(user_written_counters_at), words) ? 1 : 0;
}

// A call that ended before the caller's record was read leaves every byte of it as it was.
void write_exitinfo() {
    if (call.exitinfo_read != 1) return;
    FileHandle file = open_binary("EXITINFO.BBS", "rb+");
    bool written = file != nullptr;
    // When both flags lie in the same set, the single-file flags are written last and remain.
    if (written) written = write_flag_byte(file.get(), call.batch_flag_set, call.batch_flags);
    if (written) written = write_flag_byte(file.get(), call.single_flag_set, call.single_flags);
    if (written) written = write_at(file.get(), counters_at, counter_bytes());
    if (!written) console_write("\nUnable to write EXITINFO.BBS\n");
}
