#include "host/input_wait.h"

#include "host/keyboard.h"
#include "host/serial_line.h"

#include <poll.h>

#include <initializer_list>

// Sleeps until a key or a byte from the caller arrives, a signal comes, or max_millis pass.
void wait_for_input(int max_millis) {
    // Keys and bytes already read ahead are not seen by poll.
    if (local_key_waiting() || line_byte_waiting()) return;
    pollfd watched[2]{};
    nfds_t count = 0;
    for (int fd : {keyboard_poll_fd(), line_poll_fd()}) {
        if (fd >= 0) watched[count++] = pollfd{fd, POLLIN, 0};
    }
    // A hang-up or a signal (EINTR) ends the wait early as well, so the caller notices at once.
    ::poll(watched, count, max_millis);
}
