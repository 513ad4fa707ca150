#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "program/main_sequence.h"

namespace {

constexpr std::string_view version_text = "FILEWARDEN 3.0F\n";

constexpr std::string_view usage_text =
    "Usage: filewarden SWITCH...\n"
    "A door for a bulletin board. The BBS starts it for the caller on line, with the current\n"
    "directory set to its exchange directory (the one that holds CONFIG.RA and EXITINFO.BBS).\n"
    "Each switch is one argument, its letter first and its value attached; of two switches that\n"
    "set the same thing, the one further left wins.\n"
    "\n"
    "Jobs:\n"
    "  S             compare the caller's statistics with the other users\n"
    "  U             verify the uploads made since the last run\n"
    "  A             verify the last caller's uploads, after the call\n"
    "  D<dir>        file request: the download directory (DC:\\DOWNLOAD)\n"
    "  F<set><n>     file request: the caller's batch-transfer flag, set A-D, flag 1-8 (FA1)\n"
    "  X<set><n>     file request: the caller's single-file-transfer flag (XA2)\n"
    "The call:\n"
    "  T<minutes>    the caller's minutes left; every job but U and A needs it\n"
    "  P<n>          the port: the entry COM<n> of the exchange directory (P1 is COM1)\n"
    "  B<bps>        the caller's speed; without it, or with B0, the call is local\n"
    "  G0            monochrome screens\n"
    "\n"
    "  -h, --help    show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Example, from the exchange directory: filewarden P1 B38400 T30 S\n";

// Writes a text to standard output whole.
void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// True when the command line holds the switch: BBSes pass none that begins with "-".
bool asks_for(const std::vector<std::string_view>& args, std::string_view long_name,
              std::string_view short_name = {}) {
    return std::any_of(args.begin(), args.end(), [&](std::string_view arg) {
        return arg == long_name || (!short_name.empty() && arg == short_name);
    });
}

}  // namespace

// The usage or the version when asked for, before anything else; otherwise the door's run.
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (asks_for(args, "--help", "-h")) {
        print(usage_text);
        return 0;
    }
    if (asks_for(args, "--version")) {
        print(version_text);
        return 0;
    }
    return run_door(args);
}
