// After-call processing: the last caller from LASTCALL.BBS, that caller's record found in
// USERS.BBS, and the same upload scan as during a call, each refusal's correction written
// into the record as it is made.
#include "uploads/after_call.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "bbsfiles/last_caller.h"
#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/console.h"
#include "host/dos_text.h"
#include "uploads/upload_log_scan.h"

namespace {

// Every stream the door still holds is flushed here; the scan's logs close as they unwind, and
// nothing of the exit path runs.
[[noreturn]] void end_after_call() {
    std::fflush(nullptr);
    call.user_file.reset();
    throw FatalEnd{};
}

// The operator's own calls and local calls are not checked: the name rule compares only as far
// as the last caller's name goes, so an empty name counts as the operator's too.
bool call_is_not_checked() {
    return dos_starts_with(call.sysop_name, call.last_caller_name) || call.baud == 0;
}

// Moves the watermark past the call's uploads without checking them, then ends the program.
[[noreturn]] void skip_the_call() {
    call.skip_verification = 1;
    scan_upload_log();
    end_after_call();
}

// No user record to correct: the operator is told, and the call's uploads are passed over.
[[noreturn]] void skip_without_record() {
    console_write("\nUnable to read USERS.BBS\n\n");
    skip_the_call();
}

}  // namespace

// One straight pass; the user file stays open for update from the search to the end. Nothing is
// written back at the end: each refusal wrote its correction into the record under the record's
// lock, over what other nodes' doors wrote meanwhile, and a record written again now from the
// counters read before the scan would undo theirs.
void process_after_call() {
    if (read_last_caller() != 1) end_on_unreadable_file("LASTCALL.BBS");
    if (call_is_not_checked()) skip_the_call();

    call.user_file = open_user_file("rb+");
    if (!call.user_file) skip_without_record();
    // A caller the user file does not know has no record to correct, and no other record may
    // take the counters.
    std::optional<std::int64_t> record =
        find_user_record(call.user_file.get(), call.last_caller_name);
    if (!record || read_user_counters(call.user_file.get(), *record) != 1) skip_without_record();
    call.user_record = *record;

    call.skip_verification = 0;
    scan_upload_log();
    end_after_call();
}
