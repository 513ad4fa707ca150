// After-call processing: once a call has ended, the uploads of the caller the BBS recorded
// last are checked, and each refusal's correction goes into that caller's record of USERS.BBS.
// The job ends the program its own way, never through the exit path.
#pragma once

// Checks the last caller's uploads, each refusal's correction going into the caller's record at
// once; never returns. Ends without checking anything for the operator's or a local call, or
// without a user record for the caller (the watermark moved), and at once without LASTCALL.BBS.
// Waits for the archivers and the refusals' pauses only. Ends by FatalEnd, around the exit path.
[[noreturn]] void process_after_call();
