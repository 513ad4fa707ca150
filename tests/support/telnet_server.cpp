#include "tests/support/telnet_server.h"

// -h: no host information before the program runs; -E: the program instead of /bin/login.
std::string start_telnet_server(LoopbackLaunch& server, const std::filesystem::path& dir,
                                const std::filesystem::path& program) {
    return start_loopback_launch(
        server, dir, "--stdio", {std::string(telnet_server_program), "-h", "-E", program.string()});
}
