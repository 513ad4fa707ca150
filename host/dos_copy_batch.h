// The interpreter of the transfer batch: it knows the one command the door writes.
#pragma once

#include <string_view>

// Runs each "copy SOURCE [TARGET]" line of the batch file, showing each command on the local
// screen and after it "        1 file(s) copied" or the one line of its problem (a missing
// source, any other line); a missing batch is reported in one line. Gives the files copied.
int run_copy_batch(std::string_view dos_batch_path);
