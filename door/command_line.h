// The switches of the command line, as the BBS gives them.
#pragma once

#include <string_view>
#include <vector>

// Fills the call state from the switches (the arguments without the door's own options), right
// to left, then checks the time limit; may leave the call.
void parse_switches(const std::vector<std::string_view>& args);
