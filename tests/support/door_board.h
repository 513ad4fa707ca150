// A board directory for a run of the real door: CONFIG.RA, EXITINFO.BBS and
// LIMITS.CTL in the exchange directory, USERS.BBS under drive C: (C:\RA\), the link
// "C:" leading to the folder drive_c beside them.
#pragma once

#include <filesystem>
#include <optional>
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

std::filesystem::path users_bbs_path(const std::filesystem::path& dir);  // where USERS.BBS lies

// A 16-bit little-endian word of a file's bytes.
std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at);

// n copies of a text: a bar is repeated("►", n) + repeated("░", 60 - n).
std::string repeated(std::string_view text, int n);
