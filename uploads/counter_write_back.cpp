// A refusal's correction of the caller's counters written back as soon as it is made: into
// EXITINFO.BBS during a call, into the caller's record of USERS.BBS after it.
#include "uploads/counter_write_back.h"

#include "bbsfiles/exitinfo.h"
#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "uploads/upload_texts.h"

namespace {

// True when the corrections go into the user file: after a call whose record was found.
bool corrects_user_record() {
    return call.after_call_mode == 1 && call.user_file && call.user_record >= 0;
}

}  // namespace

// Doors of other nodes may check the same caller's uploads at this moment: the counters they
// wrote are read again under the record's lock, so that this refusal is taken off theirs.
CounterCorrection begin_counter_correction() {
    CounterCorrection correction;
    if (!corrects_user_record()) return correction;
    if (lock_user_record(call.user_file.get(), call.user_record, correction.lock) != 1) {
        correction.lock.reset();
        show_local_problem("Unable to lock the caller's record in USERS.BBS: it stays as it was");
        correction.failed = true;
        return correction;
    }
    if (read_user_counters(call.user_file.get(), call.user_record) != 1) {
        show_local_problem("Unable to write USERS.BBS: the caller's record stays as it was");
        correction.failed = true;
    }
    return correction;
}

// The record is written before its lock goes, so no other door reads it in between; a door
// stopped after this keeps the correction. The exit path still writes EXITINFO.BBS as always.
void finish_counter_correction(CounterCorrection& correction) {
    if (correction.failed) return;
    if (corrects_user_record()) {
        if (write_user_counters(call.user_file.get(), call.user_record) != 1)
            show_local_problem("Unable to write USERS.BBS: the caller's record stays as it was");
        correction.lock.reset();
        return;
    }
    if (write_exitinfo_corrections() != 1 && call.exitinfo_read == 1)
        show_local_problem("Unable to write EXITINFO.BBS");
}
