// The texts of the upload job as the system writes them, composed without sending them, and the
// operator's line about a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "uploads/upload_verification.h"

constexpr std::size_t time_text_bytes = 26;  // Www Mmm dd hh:mm:ss yyyy, "\n", NUL

std::string time_text(std::int32_t seconds);   // the 26-byte time text of a moment
std::string slot_text(int count, int slot);    // the upload's entry in its screen slot
std::string newupl_line();                     // the accepted upload's line of newupl.log
std::string radupli_line(RefusalCode code);    // the refused upload's line of radupli.log
std::string refusal_notice(RefusalCode code);  // row 5's notice of a refusal

// The statistics panel's corrected figures.
std::string panel_figures_text(std::int32_t download_allowed);

void show_local_problem(std::string_view text);  // one line about a file on the local screen only
