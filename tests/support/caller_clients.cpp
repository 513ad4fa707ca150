#include "tests/support/caller_clients.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// The name the test runs under, as the ssh client logs in with it.
std::string user_name() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "root";
}

}  // namespace

// -8: an 8-bit path, asked for as the telnet BINARY option both ways; -E: no escape character.
void start_telnet_caller(DoorRun& caller, const std::filesystem::path& home, int port) {
    start_door(caller, {.board = home,
                        .args = {"-8", "-E", "127.0.0.1", std::to_string(port)},
                        .line = CallerLine::outside,
                        .program = telnet_client_program});
}

// BatchMode: never a question on the caller's terminal, a failure instead.
void start_ssh_caller(DoorRun& caller, const std::filesystem::path& home, const SshServer& server) {
    start_door(caller, {.board = home,
                        .args = {"-tt", "-F", "/dev/null", "-i", server.caller_key.string(), "-p",
                                 std::to_string(server.launch.port), "-o", "BatchMode=yes", "-o",
                                 "StrictHostKeyChecking=no", "-o",
                                 "UserKnownHostsFile=" + server.known_hosts.string(), "-o",
                                 "LogLevel=ERROR", user_name() + "@127.0.0.1"},
                        .locale = "C.UTF-8",
                        .line = CallerLine::outside,
                        .program = ssh_client_program});
}
