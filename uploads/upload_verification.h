// Upload verification: the uploads the system log reports since the previous
// run, each checked, accepted into newupl.log or refused and taken back. The
// verdict below is what every check gives, and what the refusal and its texts take.
#pragma once

#include <cstdint>

// Why an upload is refused; 0 when it passes a check.
enum RefusalCode : std::int16_t {
    // No verdict: the archive test was stopped as the door ends on a signal; the upload is neither
    // accepted nor refused.
    test_stopped = -1,
    passed = 0,
    unwanted = 1,           // its name or extension is listed in UNWANTED.FIL
    archive_failed = 2,     // the archiver's test reported an error
    duplicate = 3,          // a file of its base name lies in another area the caller may reach
    short_description = 4,  // a line of the area's files.bbs for it has too short a description
};
