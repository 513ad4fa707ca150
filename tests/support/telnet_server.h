// Debian's telnet server (inetutils-telnetd) for one connection on a loopback port of its own,
// handed the accepted socket as inetd hands it: it makes a pseudo-terminal and runs the given
// program on it in place of the login, as a BBS's telnet server runs the BBS.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/loopback_launch.h"

inline constexpr std::string_view telnet_server_program = "/usr/sbin/telnetd";

// Starts the server in dir (which holds nothing of it) with program as its login; empty on
// success, else what failed.
std::string start_telnet_server(LoopbackLaunch& server, const std::filesystem::path& dir,
                                const std::filesystem::path& program);
