// The door from start to end: one call, one job, one pass.
#pragma once

#include <string_view>
#include <vector>

// Runs the call the switches describe; always 0, the door's exit code.
int run_door(const std::vector<std::string_view>& args);
