// Sleeping in one poll of the keyboard, the operator's socket, the line and the signals until one
// has something.
#include "host/input_wait.h"

#include <poll.h>

#include <algorithm>

#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/console_operator.h"
#include "host/line_serial.h"
#include "host/signals.h"

namespace {

constexpr int modem_carrier_sample_ms =
    1000;  // how often a modem's DCD line is looked at while idle

}  // namespace

// Sleeps in one poll of the keyboard and the line.
void wait_for_input(int max_millis, bool watch_line) {
    // The operator sees the whole screen the key is waited for on.
    console_flush();
    // Keys and bytes already read ahead are not seen by poll.
    if (local_key_read_ahead() || (watch_line && line_byte_held())) return;
    pollfd watched[5]{};
    nfds_t count = 0;
    if (end_signal_poll_fd() >= 0) watched[count++] = pollfd{end_signal_poll_fd(), POLLIN, 0};
    if (keyboard_poll_fd() >= 0) watched[count++] = pollfd{keyboard_poll_fd(), POLLIN, 0};
    // An operator who connects is taken at once and sees the screen the door waits on.
    int operator_place = watch_for_operator(watched, count);
    if (watch_line && line_poll_fd() >= 0) {
        watched[count++] = pollfd{line_poll_fd(), POLLIN, 0};
        // Standard output's far end going wakes the wait as well; nothing is waited for on it.
        if (line_hangup_poll_fd() >= 0) watched[count++] = pollfd{line_hangup_poll_fd(), 0, 0};
        if (!line_hangup_wakes_poll()) max_millis = std::min(max_millis, modem_carrier_sample_ms);
    }
    // A hang-up or a signal ends the wait early as well, so the caller notices at once; a signal
    // that came before the poll began keeps its byte in the pipe and ends it at once.
    if (::poll(watched, count, std::max(max_millis, 0)) > 0)
        take_connecting_operator(watched, operator_place);
}
