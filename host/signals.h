// The host's signals: a closed socket is a lost carrier, a file-size limit is a
// full disk, and hang-up, termination, interrupt and quit end the call at the next poll.
#pragma once

// Gives SIGCHLD its default action, so the archivers' exit statuses are kept; ignores SIGPIPE and
// SIGXFSZ; records SIGHUP, SIGTERM, SIGINT and SIGQUIT.
void signals_install();
bool end_signal_pending();      // true once one of the recorded signals arrived; never waits
bool hang_up_signal_arrived();  // true once SIGHUP arrived; never waits
void signals_reset();           // forgets a recorded signal (tests)
// Readable once a recorded signal arrived, to wake a wait; -1 before signals_install
int end_signal_poll_fd();
