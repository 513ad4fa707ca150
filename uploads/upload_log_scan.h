// The upload log scan: the system log from the watermark on, every upload line's file shown,
// checked, and accepted or refused.
#pragma once

#include <cstddef>

// The system log is read in pieces of this many characters.
constexpr std::size_t log_piece_chars = 79;

// Checks every upload logged since the previous run; returns at the end of the log or after
// the upload in hand when a termination signal came; ends the door itself without the log or
// a watermark it can write, and when skip_verification is 1. Waits for the archivers and the
// refusal pauses.
void scan_upload_log();
