// Upload verification: the uploads the system log reports since the previous
// run, each checked, accepted into newupl.log or refused and taken back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_locks.h"

// Why an upload is refused; 0 when it passes a check.
enum RefusalCode : std::int16_t {
    test_stopped = -1,  // no verdict: the archive test was stopped as the door ends on a signal;
                        // the upload is neither accepted nor refused
    passed = 0,
    unwanted = 1,           // its name or extension is listed in UNWANTED.FIL
    archive_failed = 2,     // the archiver's test reported an error
    duplicate = 3,          // a file of its base name lies in another area the caller may reach
    short_description = 4,  // a line of the area's files.bbs for it has too short a description
};

constexpr std::size_t log_piece_chars =
    79;  // the system log is read in pieces of this many characters
constexpr std::size_t unwanted_piece_chars = 14;  // UNWANTED.FIL likewise
constexpr std::size_t time_text_bytes = 26;       // Www Mmm dd hh:mm:ss yyyy, "\n", NUL

// Checks every upload logged since the previous run; returns at the end of the log or after
// the upload in hand when a termination signal came; ends the door itself without the log or
// a watermark it can write, and when skip_verification is 1. Waits for the archivers and the
// refusal pauses.
void scan_upload_log();

// Reads the watermark from RA-UDUP.DAT (today at midnight on a first run), writes this run's
// start in its place, ends the door when skip_verification is 1 or when the file cannot be
// written (nothing is then verified), else builds the search keys.
void update_watermark();

void take_upload();  // splits upload_path into upload_dir, upload_name and upload_ext

RefusalCode check_unwanted();  // unwanted or passed: the name or extension against UNWANTED.FIL
RefusalCode test_archive();    // archive_failed, passed, or test_stopped when a termination signal
                               // stopped the archiver; waits for the archiver
RefusalCode find_duplicate();  // duplicate or passed: the base name in the other reachable areas
RefusalCode
check_description();  // short_description or passed: the upload's lines in its area's files.bbs

// Tells both screens, logs the upload in radupli.log, takes its lines out of its area's list and
// deletes it, and only then takes it off the caller's counters (also for an upload in no area,
// which is left on disk); pauses 10 s when a caller is on line.
void refuse_upload(RefusalCode code);

// The caller's record held while one refusal corrects its counters.
struct CounterCorrection {
    FileLock lock;        // after a call: the record's lock, from the reading to the writing
    bool failed = false;  // the record could not be locked or read: nothing is written back
};

// After a call, locks the caller's record of USERS.BBS and reads its counters again; waits up to
// 5 s for another node's door. During a call it holds nothing.
CounterCorrection begin_counter_correction();

// Writes the corrected counters back at once, into the locked record after a call, else into
// EXITINFO.BBS, and lets the lock go; tells the operator when they cannot be written.
void finish_counter_correction(CounterCorrection& correction);

// The screen texts and log lines, composed without sending them.
std::string time_text(std::int32_t seconds);   // the 26-byte time text of a moment
std::string slot_text(int count, int slot);    // the upload's entry in its screen slot
std::string newupl_line();                     // the accepted upload's line of newupl.log
std::string radupli_line(RefusalCode code);    // the refused upload's line of radupli.log
std::string refusal_notice(RefusalCode code);  // row 5's notice of a refusal
std::string panel_figures_text(
    std::int32_t download_allowed);              // the statistics panel's corrected figures
void show_local_problem(std::string_view text);  // one line about a file on the local screen only
