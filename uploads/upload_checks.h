// The four checks of an upload, in the order the scan runs them; each gives its refusal or passed.
#pragma once

#include <cstddef>

#include "uploads/upload_verification.h"

// UNWANTED.FIL is read in pieces of this many characters.
constexpr std::size_t unwanted_piece_chars = 14;

RefusalCode check_unwanted();  // unwanted or passed: the name or extension against UNWANTED.FIL

// archive_failed, passed, or test_stopped when a termination signal stopped the archiver; waits
// for the archiver.
RefusalCode test_archive();

RefusalCode find_duplicate();  // duplicate or passed: the base name in the other reachable areas

// short_description or passed: the upload's lines in its area's files.bbs.
RefusalCode check_description();
