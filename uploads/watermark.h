// RA-UDUP.DAT: the moment the previous scan started, read back and replaced by this run's start.
#pragma once

// Reads the watermark from RA-UDUP.DAT (today at midnight on a first run), writes this run's
// start in its place, ends the door when skip_verification is 1 or when the file cannot be
// written (nothing is then verified), else builds the search keys.
void update_watermark();
