// Debian's OpenSSH server (sshd) for one connection on a loopback port of its own, run as
// inetd runs it (sshd -i) on the accepted socket, with a configuration, a host key and a
// caller's key made for the test: the caller's key may do nothing but run the forced command.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/loopback_launch.h"

inline constexpr std::string_view ssh_server_program = "/usr/sbin/sshd";

struct SshServer {
    LoopbackLaunch launch;
    std::filesystem::path caller_key;   // the caller's private key
    std::filesystem::path known_hosts;  // where the caller's client keeps the server's key
};

// Why sshd cannot run here (not installed, or the test not run as root, which its privilege
// separation needs); empty when it can.
std::string ssh_server_unavailable();

// Makes the keys and the configuration in dir and starts the server with forced_command as the
// one command of the caller's key; empty on success, else what failed.
std::string start_ssh_server(SshServer& server, const std::filesystem::path& dir,
                             const std::string& forced_command);
