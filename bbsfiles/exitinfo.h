// EXITINFO.BBS: the caller's record as the BBS hands it to the door, read at the start, and the
// caller's flag bytes and counters written back into it at the end.
#pragma once

#include <cstddef>

constexpr std::size_t exitinfo_least_bytes = 389;  // EXITINFO.BBS holds every field read

// Fills the caller's name, flag bytes and counters; ends the door without EXITINFO.BBS.
void read_exitinfo();

float compute_averages();  // fills kb_average and files_average; the message ratio

// 1 when the counters a refusal corrects are written into EXITINFO.BBS at once; 0 when the file
// cannot be written or the caller's record was never read.
int write_exitinfo_corrections();

// Writes the flag bytes and counters back; nothing when they were never read.
void write_exitinfo();
