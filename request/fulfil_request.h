// The file request job: the caller's names looked up in every file area the caller may reach,
// the caller's limits applied, the accepted files logged and put in the transfer batch.
#pragma once

#include "request/request_entry.h"

// One line per file taken, kept from call to call.
constexpr const char* request_log_name = "xferdwl.log";

// The file request job: entry, then the search. Waits for the caller; leaves the call on the
// limits.
void run_file_request();

// Looks up the request's names, takes the files the limits allow into xferdwl.log and
// dwdolbin.bat, and lists them; takes nothing without an existing download directory. Pauses
// 5 s after each notice; leaves the call on the operator's keys.
void fulfil_request(const FileRequest& request);
