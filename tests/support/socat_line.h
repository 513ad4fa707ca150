// The caller's line through a real terminal program: socat joins a TCP port on the local
// host to a pseudo-terminal that it links as the board's COM entry.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

bool program_on_path(std::string_view name);  // true when PATH holds an executable of that name

// A running socat and the test's TCP connection to it; the destructor ends socat.
struct SocatLine {
    pid_t pid = -1;
    int port = 0;     // the TCP port socat listens on, on 127.0.0.1
    int client = -1;  // the caller's connected socket; whoever takes it sets this to -1
    SocatLine() = default;
    ~SocatLine();
    SocatLine(const SocatLine&) = delete;
    SocatLine& operator=(const SocatLine&) = delete;
};

// Starts socat with its pseudo-terminal linked at link, connects to it and waits until the
// link exists; empty on success, else what failed. Waits up to 10 s.
std::string start_socat_line(SocatLine& line, const std::filesystem::path& link);

// Starts socat as above but leaves the connecting to the caller's own program: waits until
// socat listens (client stays -1); empty on success, else what failed. Waits up to 10 s.
std::string start_socat_listener(SocatLine& line, const std::filesystem::path& link);

// Waits until the link exists, as socat makes it once the caller connects; false after 10 s.
bool wait_for_link(const std::filesystem::path& link);
