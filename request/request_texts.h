// What the file request writes: the log line, the copy command and the screen's lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "request/transfer_protocol.h"

// xferdwl.log's line of an accepted file: name, caller and the request's date, line end included.
std::string request_log_line(std::string_view file_name, std::string_view user_name,
                             std::string_view date);

// dwdolbin.bat's command for an accepted file, the line end before it: into the download
// directory under its own name, or as dolbin.dwl for a single-file transfer.
std::string transfer_command(TransferProtocol protocol, std::string_view area_dir,
                             std::string_view file_name, std::string_view download_dir);

// The n-th accepted file's line in the frame, cursor move included: odd n left, even n right.
std::string listing_line(int n, std::string_view file_name, std::int32_t size_bytes);

// The names of the request line: its words between runs of spaces.
std::vector<std::string> request_names(std::string_view line);

// True when a typed name names a file and nothing more: no drive, no directory, no climb.
bool is_plain_file_name(std::string_view name);
