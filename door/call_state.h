// The one record of the call: what the switches chose, the line, the clock,
// what the BBS's files said and the caller's counters.
#pragma once

#include <cstdint>
#include <string>

#include "host/clock.h"
#include "host/dos_dir_search.h"
#include "host/file_binary.h"

// How the BBS hands the caller's line to the door.
enum class LineWay {
    com_port,      // the entry COM<port+1> of the exchange directory (the P switch)
    stdio,         // the door's standard input and output; --line stdio
    inherited_fd,  // a descriptor the BBS left open; --line fd:N
};

struct CallState {
    // Job flags: 0 or 1; each test asks for equality with 1.
    std::int16_t upload_mode = 0;      // switches A and U; parse_switches
    std::int16_t after_call_mode = 0;  // switch A; parse_switches
    std::int16_t compare_mode = 0;     // switch S; parse_switches
    std::int16_t request_mode = 0;     // switches D, F, X; parse_switches

    // The line and the clock.
    std::int16_t port = 0;  // 0 for COM1; switch P; parse_switches
    // Bits per second, 0 for no remote caller; switch B; parse_switches, open_port, remote_printf,
    // poll_local_key.
    std::int32_t baud = 0;
    std::int16_t door_time_limit = 0;  // seconds from started_at; switch T; parse_switches
    Timestamp started_at;              // taken before the switches; start_call
    Timestamp wait_started_at;         // start of the current wait for a key; wait_any_key
    Timestamp polled_at;               // latest timeout check; check_timeouts
    std::uint16_t last_key = 0;        // last key from either side, 0 for none; poll_keys

    // The door's own options for a BBS on Linux; read_door_options.
    LineWay line_way = LineWay::com_port;
    int line_fd = -1;           // the inherited descriptor of --line fd:N
    bool line_telnet = false;   // --telnet: the line carries telnet
    bool caller_utf8 = false;   // --caller-utf8: the caller's terminal shows UTF-8
    std::string operator_path;  // --operator PATH: the operator's socket, empty for none

    // Request options.
    std::string download_dir;  // never ends with a backslash; switch D; parse_switches
    // Letter of the F or X switch furthest left, 0 for neither; parse_switches.
    char flag_letter = 0;
    // Without its switch a protocol's flag is flag 1 of set A.
    std::int16_t batch_flag_set = 0;   // flag set 0-3 (A-D); switch F; parse_switches
    std::int16_t batch_flag_bit = 0;   // bit 0-7 in that set; switch F; parse_switches
    std::int16_t single_flag_set = 0;  // flag set 0-3 (A-D); switch X; parse_switches
    std::int16_t single_flag_bit = 0;  // bit 0-7 in that set; switch X; parse_switches
    // 1 once the request began writing dwdolbin.bat; fulfil_request.
    std::int16_t batch_started = 0;
    // 1 once the request wrote dwdolbin.bat to its end; fulfil_request.
    std::int16_t batch_whole = 0;
    // 1 when dwdolbin.bat holds a single-file transfer; fulfil_request.
    std::int16_t batch_single_file = 0;

    // CONFIG.RA; read_config.
    std::int16_t idle_timeout = 0;  // seconds
    std::string sys_path;           // the BBS's system directory, ending with a backslash
    std::string log_path;           // full name of the BBS's system log
    std::int16_t log_style = 0;     // 1 for the second line style of the system log
    std::string sysop_name;         // the system operator's name

    // LASTCALL.BBS, in after-call mode; read_last_caller (which also sets baud to the last call's
    // speed).
    std::string last_caller_name;  // the name the BBS recorded for the call that ended last
    // USERS.BBS, in after-call mode; process_after_call.
    FileHandle user_file;           // open for update from the caller's search to the end
    std::int64_t user_record = -1;  // the caller's record in it; -1 until it is found

    // EXITINFO.BBS; read_exitinfo, written back by write_exitinfo.
    std::int16_t exitinfo_read = 0;  // 1 once the caller's record was read
    std::string user_name;           // the caller's name
    std::uint8_t batch_flags = 0;    // the caller's flag byte of set batch_flag_set
    std::uint8_t single_flags = 0;   // the caller's flag byte of set single_flag_set
    std::uint16_t msgs_posted = 0;   // messages posted
    std::uint16_t last_read = 0;     // number of the last message read
    std::uint16_t security = 0;      // security level; F3 sets 0
    std::uint16_t calls = 0;         // number of calls
    std::uint16_t uploads = 0;       // files uploaded
    std::uint16_t downloads = 0;     // files downloaded
    std::uint16_t upload_kb = 0;     // Kb uploaded
    std::uint16_t download_kb = 0;   // Kb downloaded
    std::uint16_t today_kb = 0;      // Kb downloaded today
    std::uint16_t minutes_used = 0;  // minutes used today; F2 and F3 set 1000

    // LIMITS.CTL; read_limits.
    std::int16_t time_limit = 0;          // minutes per day for the caller's level
    std::uint16_t download_limit_kb = 0;  // Kb per day for the caller's level and speed
    std::int16_t files_ratio = 0;         // shown in the statistics panel
    std::int16_t kb_ratio = 0;            // shown in the statistics panel

    // Derived; compute_averages.
    float kb_average = 0.0f;     // download_kb / upload_kb
    float files_average = 0.0f;  // downloads / uploads

    // The area in hand and the latest directory search; read_file_area, find_first_file.
    std::string area_dir;  // area directory; ends with a backslash when the caller may reach it
    // Full name of the area's files.bbs when reachable, else the stored list directory.
    std::string list_path;
    // Size in bytes and name of the latest file found; find_first_file, find_next_file.
    FoundFile find_data;

    // The upload scan and the upload in hand; update_watermark, scan_upload_log, take_upload.
    // 26 bytes: time text of the previous scan's start, "\n", NUL; update_watermark.
    std::string watermark;
    std::string day_key;  // begins the log's first line of the watermark's day; build_search_keys
    // The log's first line at or after the watermark sorts from here; build_search_keys.
    std::string time_key;
    // 1: the scan only moves the watermark and ends the door; process_after_call.
    std::int16_t skip_verification = 0;
    std::string upload_path;  // the upload as its log line gives it; scan_upload_log
    // Drive and directory of upload_path, with the final backslash; take_upload.
    std::string upload_dir;
    std::string upload_name;  // base name of upload_path; take_upload
    std::string upload_ext;   // extension of upload_path with its dot, or empty; take_upload
    // 1 once radupli.log could not be written and the operator was told; refuse_upload.
    std::int16_t refusals_log_reported = 0;

    // Colour strings around the screen texts; the monochrome switch rewrites five.
    std::string color_prompt = "\x1b[1;37;45m";        // the Press ANY KEY prompt
    std::string color_window = "\x1b[1;33;44m";        // the main frame and the job windows
    std::string color_alert = "\x1b[1m\x1b[5;37;41m";  // alert lines
    std::string color_panel = "\x1b[0;30;46m";         // the title banner and the statistics panel
    std::string color_input = "\x1b[0;32;40m";         // the request input line
    std::string color_reset = "\x1b[0m";               // back to the default attributes
};

extern CallState call;

void reset_call_state();  // every field back to its starting value (tests)
