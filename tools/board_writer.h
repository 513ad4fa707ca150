// The BBS's files as bytes, for the sample board and for tests: CONFIG.RA, EXITINFO.BBS,
// USERS.BBS records, LASTCALL.BBS, LIMITS.CTL and FILES.RA, at the places the door reads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using BoardBytes = std::vector<std::uint8_t>;

constexpr std::size_t config_ra_bytes = 1548;  // the door reads up to offset 1547
constexpr std::size_t exitinfo_bytes = 1024;   // EXITINFO.BBS as the sample board writes it
constexpr std::size_t exitinfo_user_at = 241;  // the caller's user record starts here
constexpr std::size_t user_record_size = 158;  // one record of USERS.BBS
constexpr std::size_t file_area_size = 126;    // one record of FILES.RA
// One record of LASTCALL.BBS as the sample board writes it.
constexpr std::size_t last_call_record_size = 100;
constexpr std::size_t last_caller_name_room = 18;  // characters of a name before the speed field

struct BoardConfig {
    std::string sys_path = "C:\\RA\\";  // the BBS's system directory
    std::string sysop_name = "Sysop";
    std::string log_path = "C:\\RA\\RA.LOG";
    std::int16_t idle_timeout = 180;  // seconds
    std::uint8_t log_style = 0;       // 1 for the second style
};

struct UserFields {
    std::string name;                     // at most 35 characters
    std::array<std::uint8_t, 4> flags{};  // flag sets A-D, one byte each
    std::uint16_t msgs_posted = 0;
    std::uint16_t last_read = 0;
    std::uint16_t security = 0;
    std::uint16_t calls = 0;
    std::uint16_t uploads = 0;
    std::uint16_t downloads = 0;
    std::uint16_t upload_kb = 0;
    std::uint16_t download_kb = 0;
    std::uint16_t today_kb = 0;
    std::uint16_t minutes_used = 0;
};

// A user holding the six counters the comparison looks at, in the order of its rows.
UserFields compared_user(std::string name, std::uint16_t security, std::uint16_t calls,
                         std::uint16_t uploads, std::uint16_t upload_kb, std::uint16_t downloads,
                         std::uint16_t download_kb, std::uint16_t msgs_posted);

// config_ra_bytes bytes; unread bytes hold a filler pattern.
BoardBytes config_ra(const BoardConfig& config);
// user_record_size bytes; unread bytes hold a filler pattern.
BoardBytes user_record(const UserFields& user);
// exitinfo_bytes bytes, the caller's record at exitinfo_user_at.
BoardBytes exitinfo(const UserFields& caller);
// The records one after another, no header.
BoardBytes users_bbs(const std::vector<UserFields>& users);

// One call as LASTCALL.BBS records it.
struct LastCall {
    std::string name;         // at most last_caller_name_room characters
    std::uint16_t speed = 0;  // bits per second, 0 for a local call
};
// A record per call, the last call last.
BoardBytes lastcall_bbs(const std::vector<LastCall>& calls);

// A LIMITS.CTL line: level, minutes, Kb at 300, 1200, 2400, 4800, 9600, files ratio, Kb ratio.
struct LimitsLine {
    std::uint16_t level = 0;
    std::int16_t minutes = 60;
    std::array<std::uint16_t, 5> kb_by_speed{};
    std::int16_t files_ratio = 0;
    std::int16_t kb_ratio = 0;
};
std::string limits_ctl(const std::vector<LimitsLine>& lines);  // DOS text, CR LF line ends

// One record of FILES.RA: where the area's files lie, where its files.bbs lies (empty: beside
// the files) and the level a caller needs. Directories of up to 40 characters.
struct FileAreaFields {
    std::string area_dir;
    std::string list_dir;
    std::uint16_t security = 0;
};
// file_area_size bytes per area, no header.
BoardBytes files_ra(const std::vector<FileAreaFields>& areas);

// Creates or replaces the file with exactly these bytes.
void write_bytes(const std::filesystem::path& path, const BoardBytes& bytes);
// Creates or replaces the file, bytes as given.
void write_text(const std::filesystem::path& path, std::string_view text);
