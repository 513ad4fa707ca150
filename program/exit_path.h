// The closing steps every call passes through once, however it ended.
#pragma once

#include <string>

void run_exit_path();        // writes the caller's counters back, pauses, clears both screens, says
                             // goodbye
std::string closing_text();  // the closing line's text before its mark
