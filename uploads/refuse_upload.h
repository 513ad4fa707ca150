// A refused upload: the notice on both screens, radupli.log, the area's list rewritten and the
// file deleted, then the caller's counters taken back.
#pragma once

#include "uploads/upload_verification.h"

// Tells both screens, logs the upload in radupli.log, takes its lines out of its area's list and
// deletes it, and only then takes it off the caller's counters (also for an upload in no area,
// which is left on disk); pauses 10 s when a caller is on line.
void refuse_upload(RefusalCode code);
