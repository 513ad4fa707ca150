// Where the local screen and keyboard are: standard input and output (the terminal the door runs
// in), the operator's UNIX-domain socket, or nowhere (the caller has standard input and output).
#pragma once

#include <poll.h>

#include <string>
#include <string_view>

// True when the operator's socket can be made at path: nothing is there, or a socket (one left by
// a door that ended without removing it), in a directory that exists; looks only
bool operator_path_usable(const std::string& path);
// From now on the local screen and keyboard are a socket listened on at path (mode 0600, a stale
// socket replaced); false, and the screen and keyboard stay where they were, when it cannot be made
bool console_listen_for_operator(const std::string& path);
// From now on the local screen is shown nowhere and no local key ever waits
void console_show_nowhere();
// From now on the local screen and keyboard are standard output and input, as at the start
void console_show_on_terminal();
// Closes the operator's connection and removes the socket; the local screen is then nowhere.
// Nothing when not listening
void console_stop_listening();

// For every wait of the door: the listening socket joins a poll's descriptors, so that an
// operator who connects ends the wait; its place among them, or -1 when not listening
int watch_for_operator(pollfd* watched, nfds_t& count);
// After that poll: the operator who connected, when the socket at that place was ready, is taken
// in place of the one before and given the screen so far; never waits
void take_connecting_operator(const pollfd* watched, int place);
// Shows bytes of the local screen to the operator; never waits: what the socket does not take is
// lost to the operator, who gets the whole screen again once it takes that
void operator_screen_show(std::string_view bytes);
void operator_left();  // the operator's connection has ended: closed, and no key waits

// Holds the operator's socket for a scope: removed at its end, however the scope is left.
struct OperatorSocketSession {
    OperatorSocketSession() = default;
    ~OperatorSocketSession() { console_stop_listening(); }
    OperatorSocketSession(const OperatorSocketSession&) = delete;
    OperatorSocketSession& operator=(const OperatorSocketSession&) = delete;
};
