#include "bbsfiles/user_files.h"

#include <cstdio>

#include "door/call_state.h"

namespace {

constexpr std::size_t msgs_posted_at = 128;
constexpr std::size_t security_at = 132;
constexpr std::size_t calls_at = 134;
constexpr std::size_t uploads_at = 136;
constexpr std::size_t downloads_at = 138;
constexpr std::size_t upload_kb_at = 140;
constexpr std::size_t download_kb_at = 142;
constexpr std::size_t read_buffer_bytes = 64 * 1024;

}  // namespace

UserCounters user_counters(const UserRecord& record) {
    UserCounters counters;
    counters.msgs_posted = read_u16le(record.bytes, msgs_posted_at);
    counters.security = read_u16le(record.bytes, security_at);
    counters.calls = read_u16le(record.bytes, calls_at);
    counters.uploads = read_u16le(record.bytes, uploads_at);
    counters.downloads = read_u16le(record.bytes, downloads_at);
    counters.upload_kb = read_u16le(record.bytes, upload_kb_at);
    counters.download_kb = read_u16le(record.bytes, download_kb_at);
    return counters;
}

// Read sequentially through a large buffer: the file may hold far more records than a board ever
// had.
std::optional<UserFileReader> open_user_file() {
    FileHandle file = open_binary(call.sys_path + "USERS.BBS", "rb");
    if (!file) return std::nullopt;
    std::setvbuf(file.get(), nullptr, _IOFBF, read_buffer_bytes);
    return UserFileReader{std::move(file)};
}

bool next_user_record(UserFileReader& reader, UserRecord& record) {
    return read_next(reader.file.get(), record.bytes) == record.bytes.size();
}
