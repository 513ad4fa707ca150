// The interpreter of the transfer batch: it knows the one command the door writes.
#pragma once

#include <string_view>

// Runs each "copy SOURCE [TARGET]" line of the batch file; a missing batch, a missing source
// or any other line is reported in one line on the local screen and the run goes on.
void run_copy_batch(std::string_view dos_batch_path);
