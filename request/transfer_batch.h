// The transfer batch: the copy commands a request wrote, run on the way out of the call.
#pragma once

// The copy commands, in the current directory.
constexpr const char* transfer_batch_name = "dwdolbin.bat";

// The exit path's step: runs the copy commands of the batch this call's request wrote whole,
// raises the protocol's flag when a file was copied, and deletes dwdolbin.bat. Each command
// and how it went show on the local screen.
void finish_transfer_batch();
