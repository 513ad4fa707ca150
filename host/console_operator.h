// Where the local screen and keyboard are: standard input and output (the terminal the door runs
// in), the operator's UNIX-domain socket, or nowhere (the caller has standard input and output).
#pragma once

#include <string>

// True when the operator's socket can be made at path: nothing is there, or a socket (one left by
// a door that ended without removing it), in a directory that exists; looks only
bool operator_path_usable(const std::string& path);
// From now on the local screen and keyboard are a socket listened on at path (mode 0600, a stale
// socket replaced); false, and the screen and keyboard stay where they were, when it cannot be made
bool console_listen_for_operator(const std::string& path);
// From now on the local screen is shown nowhere and no local key ever waits
void console_show_nowhere();
// Closes the operator's connection and removes the socket; nothing when not listening
void console_stop_listening();

// Holds the operator's socket for a scope: removed at its end, however the scope is left.
struct OperatorSocketSession {
    OperatorSocketSession() = default;
    ~OperatorSocketSession() { console_stop_listening(); }
    OperatorSocketSession(const OperatorSocketSession&) = delete;
    OperatorSocketSession& operator=(const OperatorSocketSession&) = delete;
};
