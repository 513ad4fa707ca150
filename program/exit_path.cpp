// The exit path: the transfer batch, the caller's counters, the closing pause and the goodbye.
#include "program/exit_path.h"

#include "bbsfiles/exitinfo.h"
#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/console.h"
#include "request/transfer_batch.h"

namespace {

constexpr int closing_pause_seconds = 5;
constexpr std::uint8_t normal_attribute = 7;  // light grey on black
constexpr std::uint8_t mark_attribute = 31;   // white on blue

}  // namespace

std::string closing_text() {
    return " FILEWARDEN vers. 3.0F - Thank you for calling, back to the BBS ";
}

// Nothing here leaves the call again: a carrier lost now only stops the output to the caller.
void run_exit_path() {
    if (call.request_mode == 1) finish_transfer_batch();
    write_exitinfo();
    pause_seconds(closing_pause_seconds);
    remote_printf("%s", "\x1b[0m\x1b[2J");

    // The closing line is the operator's alone.
    console_goto(1, 1);
    console_put_text(closing_text());
    console_set_attribute(mark_attribute);
    console_put_text("\xC4\xC4\xC5\xC4\xC4");
    console_set_attribute(normal_attribute);
    console_write("\n");
    // The line is closed once, by its owner, when the door's run ends.
}
