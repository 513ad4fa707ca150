#include "host/signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t end_signal = 0;  // the last ending signal received, or 0

// Records the signal; the door acts on it at its next poll of the keys or the clock.
extern "C" void record_end_signal(int signal_number) {
    end_signal = signal_number;
}

// Gives a signal one plain action, with no signal blocked while it runs.
void set_action(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

// The dispositions the door runs with, whatever the program that started it left behind.
void signals_install() {
    // An ignored SIGCHLD, inherited from the BBS, would make the kernel reap every archiver
    // itself, and its exit status would be lost.
    set_action(SIGCHLD, SIG_DFL);
    // A closed socket is a lost carrier, and a file-size limit fails the write as a full disk does.
    set_action(SIGPIPE, SIG_IGN);
    set_action(SIGXFSZ, SIG_IGN);
    // Without SA_RESTART, so that a wait in progress returns when the signal comes.
    for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        set_action(signal_number, record_end_signal);
    }
}

// True once a signal that ends the call has arrived.
bool end_signal_pending() {
    return end_signal != 0;
}

// Forgets a recorded signal.
void signals_reset() {
    end_signal = 0;
}
