// A refusal's correction of the caller's counters written back as soon as it is made: into
// EXITINFO.BBS during a call, into the caller's record of USERS.BBS after it.
#pragma once

#include "host/file_locks.h"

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
