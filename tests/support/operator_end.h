// The operator's end of the door's operator socket, as a test holds it: connected, read when the
// test says, keys sent as typed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

// What a newly connected operator's terminal is set to before the screen so far: the normal
// screen, default attributes, the line wrap off, the cursor home, cleared.
inline constexpr std::string_view operator_fresh_screen = "\x1b[?1049l\x1b[0m\x1b[?7l\x1b[H\x1b[2J";

struct OperatorEnd {
    int fd = -1;
    std::string received;  // every byte read so far

    // Connects to the socket at path, waiting up to 10 s for it to appear; throws
    // std::runtime_error when it cannot
    explicit OperatorEnd(const std::filesystem::path& path);
    ~OperatorEnd();
    OperatorEnd(const OperatorEnd&) = delete;
    OperatorEnd& operator=(const OperatorEnd&) = delete;

    // Reads until received holds text, the door closes the socket or the timeout passes; true
    // when it holds text
    bool read_until(std::string_view text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads what has come, without waiting; false once the door has closed the socket
    bool read_waiting();
    // Reads until the door closes the socket or the timeout passes; true when it closed it
    bool read_to_end(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void send(std::string_view keys);  // the operator types; waits until written
    void close();                      // the operator leaves
};
