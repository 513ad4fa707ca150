// The host's signals recorded by their handlers, for the polling to act on.
#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t end_signal = 0;      // the last ending signal received, or 0
volatile std::sig_atomic_t hang_up_signal = 0;  // 1 once SIGHUP was received
int wake_pipe[2] = {
    -1, -1};  // the handler writes a byte into [1], so that a poll of [0] wakes; signals_install

// Records the signal; the door acts on it at its next poll of the keys or the clock.
extern "C" void record_end_signal(int signal_number) {
    end_signal = signal_number;
    if (signal_number == SIGHUP) hang_up_signal = 1;
    // A signal that comes just before a wait begins still wakes it: the byte stays until read.
    int saved_errno = errno;
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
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

    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe[0] = wake_pipe[1] = -1;

    // Without SA_RESTART, so that a wait in progress returns when the signal comes.
    for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        set_action(signal_number, record_end_signal);
    }
}

// True once a signal that ends the call has arrived.
bool end_signal_pending() {
    return end_signal != 0;
}

// True once the BBS, or the terminal the caller was on, hung up.
bool hang_up_signal_arrived() {
    return hang_up_signal != 0;
}

void signals_reset() {
    end_signal = 0;
    hang_up_signal = 0;
    char drained[64];
    if (wake_pipe[0] >= 0) {
        while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
        }
    }
}

// The pipe's end that becomes readable when a signal that ends the call has arrived.
int end_signal_poll_fd() {
    return wake_pipe[0];
}
