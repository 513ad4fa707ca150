// The BBS's files as bytes: each field the door reads at its offset, every
// other byte a filler pattern, so a test can prove the door leaves them alone.
#include "tools/board_writer.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// CONFIG.RA
constexpr std::size_t sys_path_at = 995;
constexpr std::size_t sysop_name_at = 1374;
constexpr std::size_t log_path_at = 1410;
constexpr std::size_t idle_timeout_at = 1479;
constexpr std::size_t log_style_at = 1547;

// A user record, as in USERS.BBS and from exitinfo_user_at on in EXITINFO.BBS.
constexpr std::size_t name_at = 0;
constexpr std::size_t name_end = 36;  // the name's field: its length byte and 35 characters
constexpr std::size_t flags_at = 120;
constexpr std::size_t msgs_posted_at = 128;
constexpr std::size_t last_read_at = 130;
constexpr std::size_t security_at = 132;
constexpr std::size_t calls_at = 134;
constexpr std::size_t uploads_at = 136;
constexpr std::size_t downloads_at = 138;
constexpr std::size_t upload_kb_at = 140;
constexpr std::size_t download_kb_at = 142;
constexpr std::size_t today_kb_at = 144;
constexpr std::size_t minutes_used_at = 146;

// FILES.RA
constexpr std::size_t area_dir_at = 32;
constexpr std::size_t list_dir_at = 73;
constexpr std::size_t area_security_at = 114;

static_assert(area_security_at + 2 <= file_area_size);

// LASTCALL.BBS: the door finds the last record's fields from the end of the file, so they sit
// away from the record's start here, with other bytes on either side.
constexpr std::size_t last_caller_name_at = 20;
constexpr std::size_t last_call_speed_at = 39;

static_assert(log_style_at < config_ra_bytes);
static_assert(last_call_record_size - last_caller_name_at == 80);
static_assert(last_call_record_size - last_call_speed_at == 61);
static_assert(last_caller_name_at + 1 + last_caller_name_room == last_call_speed_at);
static_assert(minutes_used_at + 2 <= user_record_size);
static_assert(exitinfo_user_at + user_record_size <= exitinfo_bytes);

// Bytes of the given size, each holding a pattern that no field of the door's shows.
BoardBytes filled(std::size_t size) {
    BoardBytes bytes(size);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<std::uint8_t>((at * 7 + 3) & 0xFF);
    }
    return bytes;
}

// Writes a PString over the field [at, end): length, characters, then zeros, so no
// filler sits behind the characters where a reader of a longer length could see it. A text
// longer than its field is a fault of the board asked for, in every build.
void put_pstring(BoardBytes& bytes, std::size_t at, std::size_t end, std::string_view text) {
    assert(end <= bytes.size());
    if (text.size() > 255 || at + 1 + text.size() > end)
        throw std::length_error("longer than its field: " + std::string(text));
    bytes[at] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
    }
    for (std::size_t i = at + 1 + text.size(); i < end; ++i) bytes[i] = 0;
}

// Writes a 16-bit word little-endian.
void put_u16le(BoardBytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

UserFields compared_user(std::string name, std::uint16_t security, std::uint16_t calls,
                         std::uint16_t uploads, std::uint16_t upload_kb, std::uint16_t downloads,
                         std::uint16_t download_kb, std::uint16_t msgs_posted) {
    UserFields fields;
    fields.name = std::move(name);
    fields.security = security;
    fields.calls = calls;
    fields.uploads = uploads;
    fields.upload_kb = upload_kb;
    fields.downloads = downloads;
    fields.download_kb = download_kb;
    fields.msgs_posted = msgs_posted;
    return fields;
}

// CONFIG.RA with the system directory, operator, log, idle timeout and log style.
BoardBytes config_ra(const BoardConfig& config) {
    BoardBytes bytes = filled(config_ra_bytes);
    put_pstring(bytes, sys_path_at, sysop_name_at, config.sys_path);
    put_pstring(bytes, sysop_name_at, log_path_at, config.sysop_name);
    put_pstring(bytes, log_path_at, idle_timeout_at, config.log_path);
    put_u16le(bytes, idle_timeout_at, static_cast<std::uint16_t>(config.idle_timeout));
    bytes[log_style_at] = config.log_style;
    return bytes;
}

// One user record of USERS.BBS.
BoardBytes user_record(const UserFields& user) {
    BoardBytes bytes = filled(user_record_size);
    put_pstring(bytes, name_at, name_end, user.name);
    for (std::size_t set = 0; set < user.flags.size(); ++set) {
        bytes[flags_at + set] = user.flags[set];
    }
    put_u16le(bytes, msgs_posted_at, user.msgs_posted);
    put_u16le(bytes, last_read_at, user.last_read);
    put_u16le(bytes, security_at, user.security);
    put_u16le(bytes, calls_at, user.calls);
    put_u16le(bytes, uploads_at, user.uploads);
    put_u16le(bytes, downloads_at, user.downloads);
    put_u16le(bytes, upload_kb_at, user.upload_kb);
    put_u16le(bytes, download_kb_at, user.download_kb);
    put_u16le(bytes, today_kb_at, user.today_kb);
    put_u16le(bytes, minutes_used_at, user.minutes_used);
    return bytes;
}

// EXITINFO.BBS for one caller: filler around the caller's user record.
BoardBytes exitinfo(const UserFields& caller) {
    BoardBytes bytes = filled(exitinfo_bytes);
    const BoardBytes record = user_record(caller);
    std::copy(record.begin(), record.end(), bytes.begin() + exitinfo_user_at);
    return bytes;
}

BoardBytes users_bbs(const std::vector<UserFields>& users) {
    BoardBytes bytes;
    bytes.reserve(users.size() * user_record_size);
    for (const UserFields& user : users) {
        const BoardBytes record = user_record(user);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// FILES.RA: one record per area, each with the filler in the bytes the door does not read.
BoardBytes files_ra(const std::vector<FileAreaFields>& areas) {
    BoardBytes bytes;
    for (const FileAreaFields& area : areas) {
        BoardBytes record = filled(file_area_size);
        put_pstring(record, area_dir_at, list_dir_at, area.area_dir);
        put_pstring(record, list_dir_at, area_security_at, area.list_dir);
        put_u16le(record, area_security_at, area.security);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// LASTCALL.BBS: one record per call, appended in the order of the calls.
BoardBytes lastcall_bbs(const std::vector<LastCall>& calls) {
    BoardBytes bytes;
    for (const LastCall& each : calls) {
        BoardBytes record = filled(last_call_record_size);
        put_pstring(record, last_caller_name_at, last_call_speed_at, each.name);
        put_u16le(record, last_call_speed_at, each.speed);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// LIMITS.CTL: one line per level, fields separated by single spaces.
std::string limits_ctl(const std::vector<LimitsLine>& lines) {
    std::string text;
    for (const LimitsLine& line : lines) {
        text += std::to_string(line.level) + ' ' + std::to_string(line.minutes);
        for (std::uint16_t kb : line.kb_by_speed) text += ' ' + std::to_string(kb);
        text += ' ' + std::to_string(line.files_ratio) + ' ' + std::to_string(line.kb_ratio);
        text += "\r\n";
    }
    return text;
}

void write_bytes(const std::filesystem::path& path, const BoardBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    write_bytes(path, BoardBytes(text.begin(), text.end()));
}
