// The file request: the caller's names looked up in every file area the caller may reach,
// the caller's limits applied, the accepted files logged and put in the transfer batch.
#pragma once

#include "request/request_entry.h"

constexpr const char* transfer_batch_name =
    "dwdolbin.bat";  // the copy commands, in the current directory
constexpr const char* request_log_name =
    "xferdwl.log";  // one line per file taken, kept from call to call

// The file request job: entry, then the search. Waits for the caller; leaves the call on the
// limits.
void run_file_request();

// Looks up the request's names, takes the files the limits allow into xferdwl.log and
// dwdolbin.bat, and lists them; takes nothing without an existing download directory. Pauses
// 5 s after each notice; leaves the call on the operator's keys.
void fulfil_request(const FileRequest& request);

// The exit path's step: runs the copy commands of the batch this call's request wrote whole,
// raises the protocol's flag when a file was copied, and deletes dwdolbin.bat. Each command
// and how it went show on the local screen.
void finish_transfer_batch();
