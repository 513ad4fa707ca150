// The callers' own programs of Debian, each on a pseudo-terminal of 80 x 25 that the test holds
// and reads as the caller's screen: the telnet client (inetutils-telnet) and the ssh client.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/door_run.h"
#include "tests/support/ssh_server.h"

inline constexpr std::string_view telnet_client_program = "/usr/bin/inetutils-telnet";
inline constexpr std::string_view ssh_client_program = "/usr/bin/ssh";

// The telnet client connected to port on 127.0.0.1 with an 8-bit data path (binary both ways)
// and no escape character, so every key the test types goes to the door; run in home.
void start_telnet_caller(DoorRun& caller, const std::filesystem::path& home, int port);

// The ssh client with a terminal (-tt) for the test's user, the caller's key, the server's key
// taken on first sight, and no configuration of the machine's; under a UTF-8 locale; run in home.
void start_ssh_caller(DoorRun& caller, const std::filesystem::path& home, const SshServer& server);
