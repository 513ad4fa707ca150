// The closing steps every call passes through once, however it ended.
#pragma once

#include <string>

// Writes the caller's counters back, pauses, clears both screens, says goodbye.
void run_exit_path();
std::string closing_text();  // the closing line's text before its mark
