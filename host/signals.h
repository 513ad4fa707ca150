// The host's signals: a closed socket is a lost carrier, and hang-up,
// termination and interrupt end the call at the next poll.
#pragma once

void signals_install();     // ignores SIGPIPE; records SIGHUP, SIGTERM and SIGINT
bool end_signal_pending();  // true once one of the recorded signals arrived; never waits
void signals_reset();       // forgets a recorded signal (tests)
