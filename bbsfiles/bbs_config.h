// CONFIG.RA, EXITINFO.BBS and LIMITS.CTL: what the BBS tells the door about
// itself and the caller, and the caller's counters written back at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr std::size_t config_ra_least_bytes = 1548;  // CONFIG.RA holds every field read
constexpr std::size_t exitinfo_least_bytes = 389;    // EXITINFO.BBS holds every field read

void read_config();    // fills the BBS's paths, names, idle timeout and log style; ends the door
                       // without CONFIG.RA
void read_exitinfo();  // fills the caller's name, flag bytes and counters; ends the door without
                       // EXITINFO.BBS
float compute_averages();  // fills kb_average and files_average; the message ratio
void read_limits();  // fills the caller's time, download allowance and ratios from LIMITS.CTL;
                     // silent without it
// 1 when the counters a refusal corrects are written into EXITINFO.BBS at once; 0 when the file
// cannot be written or the caller's record was never read.
int write_exitinfo_corrections();
void write_exitinfo();  // writes the flag bytes and counters back; nothing when they were never
                        // read
