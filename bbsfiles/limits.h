// LIMITS.CTL: the caller's time, download allowance and ratios for the caller's level and speed.
#pragma once

// Fills the caller's time, download allowance and ratios from LIMITS.CTL; silent without it.
void read_limits();
