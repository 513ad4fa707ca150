// The door's own options, which begin with "--" and are never switches of a BBS: what the door
// is asked before any call (the usage, the version), and how a BBS on Linux hands it the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a command line asks of the program before any call.
enum class DoorAsk {
    run,          // the call its switches describe
    usage,        // --help or -h: the usage, then exit 0
    version,      // --version: the version, then exit 0
    usage_error,  // no argument, an option the door does not have, or one used wrongly: exit 2
};

// What the arguments ask for; a usage error wins over --help and --version. Looks at no file
// but the descriptor of --line fd:N and what lies at the path of --operator.
DoorAsk door_ask(const std::vector<std::string_view>& args);

// The one line, without its line end, that says what is wrong with the door's own options
// ("filewarden: ..."); empty when nothing is, and for a run with no argument at all.
std::string usage_error_line(const std::vector<std::string_view>& args);

// True when the usage error is a mistyped option, which the full usage follows.
bool usage_error_wants_usage(const std::vector<std::string_view>& args);

// The arguments without the door's own options and their values: the switches of the call.
std::vector<std::string_view> switch_arguments(const std::vector<std::string_view>& args);

// Fills the call state's line options from the door's own options; for a command line that
// door_ask found runnable.
void read_door_options(const std::vector<std::string_view>& args);
