// The program's entry: the usage and the version when asked for, else the door's run.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_options.h"
#include "program/main_sequence.h"

namespace {

constexpr int usage_error_exit_code = 2;  // the command line is wrong; nothing was touched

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
    "Options for a BBS on Linux (--line needs a B switch above 0):\n"
    "  --line stdio     the caller is on standard input and output\n"
    "  --line fd:N      the caller is on descriptor N, a socket or terminal the BBS left open\n"
    "  --telnet         the caller's line carries telnet\n"
    "  --caller-utf8    the caller's terminal shows UTF-8, not code page 437\n"
    "  --operator PATH  the operator's screen is the UNIX socket PATH (filewarden-watch PATH)\n"
    "\n"
    "  -h, --help    show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Example, from the exchange directory: filewarden P1 B38400 T30 S\n";

// Writes a text whole to standard output or standard error.
void print(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

}  // namespace

// The usage or the version when asked for, and a usage error, before anything else: none of them
// touches a file, the line or the terminal. Otherwise the door's run.
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    switch (door_ask(args)) {
        case DoorAsk::usage:
            print(stdout, usage_text);
            return 0;
        case DoorAsk::version:
            print(stdout, version_text);
            return 0;
        case DoorAsk::usage_error:
            if (std::string line = usage_error_line(args); !line.empty())
                print(stderr, line + "\n");
            if (usage_error_wants_usage(args)) print(stderr, usage_text);
            return usage_error_exit_code;
        case DoorAsk::run:
            break;
    }
    return run_door(args);
}
