// The switches of the command line, as the BBS gives them.
#pragma once

#include <string_view>
#include <vector>

// What a command line asks of the program before any call.
enum class DoorAsk {
    run,          // the call its switches describe
    usage,        // --help or -h: the usage, then exit 0
    version,      // --version: the version, then exit 0
    usage_error,  // no argument at all, or an option the door does not have: exit 2
};

// What the arguments ask for; a usage error wins over --help and --version. Looks at no file.
DoorAsk door_ask(const std::vector<std::string_view>& args);

// The first argument that begins with "--" and is none of the door's options; empty when none.
std::string_view unknown_option(const std::vector<std::string_view>& args);

// Fills the call state from the switches, right to left, then checks the time limit; may leave the
// call.
void parse_switches(const std::vector<std::string_view>& args);
