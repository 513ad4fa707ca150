// A board for the file request as the end-to-end tests run it: file areas under C:\FILES\ with
// files whose bytes tell which they are, the download directory C:\DL, and the caller's side of
// a request typed over the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/temp_dir.h"

constexpr std::size_t flag_set_a_at = 361;  // EXITINFO.BBS: flag sets A-D, one byte each
constexpr std::size_t flag_set_b_at = 362;
constexpr std::size_t flag_set_c_at = 363;
constexpr std::string_view protocol_prompt = "Transfert Protocol:";
constexpr std::string_view line_prompt = "Titles >: ";
constexpr std::string_view done_notice = " Requested files are transfered ";
constexpr std::string_view copied_line = "        1 file(s) copied";  // the batch's local screen

// A file of a test area; its bytes tell which area and file it is.
struct AreaFile {
    std::string name;
    std::size_t bytes = 0;
};

// A record of FILES.RA and its directory C:\FILES\<dir>, written without the final backslash.
struct TestArea {
    std::string dir;
    std::uint16_t security = 10;
    std::vector<AreaFile> files;
};

std::filesystem::path area_path(const std::filesystem::path& board, const std::string& dir);
std::filesystem::path download_path(const std::filesystem::path& board);  // C:\DL on disk

// The bytes of a test area's file: "dir/name;" repeated to its size.
std::string file_contents(const std::string& dir, const std::string& name, std::size_t bytes);

// The areas given and FILES.RA; the download directory C:\DL made empty when make_download.
void write_areas(const std::filesystem::path& board, const std::vector<TestArea>& areas,
                 bool make_download = true);

std::vector<std::string> names_in(const std::filesystem::path& dir);  // sorted, hidden ones too

// typical_board's caller of level 50 with one limits line: the Kb allowance at every speed and
// the two ratios; nothing downloaded today.
BoardFiles request_board(std::uint16_t allowance_kb, std::int16_t files_ratio,
                         std::int16_t kb_ratio);

// Every byte of after equals before but the ones given, which hold the values given.
void expect_only_changes(const Bytes& before, const Bytes& after,
                         const std::map<std::size_t, std::uint8_t>& changes);

// The caller picks the protocol with the keys given and types the line.
void type_request(DoorRun& run, std::string_view protocol_keys, std::string_view line);

// What the caller received after the line prompt.
std::string after_line_prompt(DoorRun& run);
