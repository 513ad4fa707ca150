// CONFIG.RA: what the BBS tells the door about itself, its paths, its operator and its log.
#pragma once

#include <cstddef>

constexpr std::size_t config_ra_least_bytes = 1548;  // CONFIG.RA holds every field read

// Fills the BBS's paths, names, idle timeout and log style; ends the door without CONFIG.RA.
void read_config();
