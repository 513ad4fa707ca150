#include "host/signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t end_signal = 0;  // the last of SIGHUP, SIGTERM, SIGINT received, or 0

// Records the signal; the door acts on it at its next poll of the keys or the clock.
extern "C" void record_end_signal(int signal_number) {
    end_signal = signal_number;
}

}  // namespace

// Ignores SIGPIPE and records the signals that end the call.
void signals_install() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    // Without SA_RESTART, so that a wait in progress returns when the signal comes.
    struct sigaction record {};
    record.sa_handler = record_end_signal;
    sigemptyset(&record.sa_mask);
    record.sa_flags = 0;
    for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) ::sigaction(signal_number, &record, nullptr);
}

// True once a signal that ends the call has arrived.
bool end_signal_pending() {
    return end_signal != 0;
}

// Forgets a recorded signal.
void signals_reset() {
    end_signal = 0;
}
