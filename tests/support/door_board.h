// A board directory for a run of the real door: CONFIG.RA, EXITINFO.BBS and
// LIMITS.CTL in the exchange directory, USERS.BBS under drive C: (C:\RA\), the link
// "C:" leading to the folder drive_c beside them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_writer.h"

struct BoardFiles {
    BoardConfig config;                             // sys_path C:\RA\ by default
    std::optional<UserFields> caller;               // EXITINFO.BBS; none: no such file
    std::optional<std::vector<UserFields>> users;   // USERS.BBS; none: no such file
    std::optional<std::vector<LimitsLine>> limits;  // LIMITS.CTL; none: no such file
    bool write_config = true;                       // false: no CONFIG.RA
};

// A board whose caller, John Caller of level 50, has one user file record among a few others.
BoardFiles typical_board();

// Writes the board's files into dir (which exists); replaces what is there.
void write_board(const std::filesystem::path& dir, const BoardFiles& board);

// Writes the sample board into dir (which exists), as scripts/demo.sh does; a fatal test failure
// if the sample board's writer fails.
void make_sample_board(const std::filesystem::path& dir);

std::filesystem::path users_bbs_path(const std::filesystem::path& dir);  // where USERS.BBS lies

// Where EXITINFO.BBS holds what the exit path writes back, by the record's layout as the tests
// know it: the flag bytes and the eight counters.
constexpr std::size_t exitinfo_flag_sets_at = 361;   // flag sets A-D, one byte each
constexpr std::size_t exitinfo_flag_sets_end = 365;  // just past set D
constexpr std::size_t exitinfo_counters_at = 373;    // security to minutes used, eight words
constexpr std::size_t exitinfo_counters_end = 389;   // just past minutes used

// Whether a byte of EXITINFO.BBS is one the exit path writes back.
bool exitinfo_written_back(std::size_t at);

// A 16-bit little-endian word of a file's bytes.
std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at);

// n copies of a text: a bar is repeated("►", n) + repeated("░", 60 - n).
std::string repeated(std::string_view text, int n);

// An upload in C:\UP: its name, its contents and its line in the area's files.bbs.
struct UploadInUp {
    std::string name;
    std::string contents;
    std::string listed;
};

// Writes the typical board with C:\UP its one file area holding the uploads, files.bbs listing
// them in order, RA.LOG naming them a second apart from 06:00:00 (at most 60) and RA-UDUP.DAT's
// watermark a quarter of an hour older; returns C:\UP's folder.
std::filesystem::path write_uploads_board(const std::filesystem::path& dir,
                                          const std::vector<UploadInUp>& uploads);
