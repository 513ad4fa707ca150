#include "program/main_sequence.h"

#include <exception>

#include "bbsfiles/bbs_config.h"
#include "compare/compare_with_others.h"
#include "request/file_request.h"
#include "door/call_state.h"
#include "door/command_line.h"
#include "door/door_exits.h"
#include "program/exit_path.h"
#include "door/main_screen.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/keyboard.h"
#include "host/serial_line.h"
#include "host/signals.h"

namespace {

// From the switches to the end of the chosen job; leave_call may end it anywhere.
void run_call(const std::vector<std::string_view>& args) {
    console_clear();
    call.started_at = clock_now();
    parse_switches(args);
    if (call.baud > 0) open_port();
    call.log_path.clear();
    call.sysop_name.clear();
    call.user_name.clear();

    draw_banner_and_title();
    draw_frame();
    read_config();
    // The after-call check of the last caller's uploads is not part of this door yet.
    if (call.after_call_mode == 1) return;

    read_exitinfo();
    float msg_ratio = compute_averages();
    read_limits();
    draw_statistics_panel(msg_ratio);
    write_status_lines();

    // One job runs: the upload check first, then the comparison, then the file request.
    if (call.upload_mode == 1) return;
    if (call.compare_mode == 1) compare_with_others();
    else if (call.request_mode == 1) run_file_request();
}

}  // namespace

// Every end but a fatal file error passes through the exit path exactly once.
int run_door(const std::vector<std::string_view>& args) {
    signals_install();
    console_init();
    KeyboardSession keyboard;
    try {
        try {
            run_call(args);
        } catch (const LeaveCall&) {
        }
        run_exit_path();
    } catch (const FatalEnd&) {
    } catch (const std::exception& error) {
        console_write("\nFILEWARDEN stopped: ");
        console_write(error.what());
        console_write("\n");
    }
    // The device gets its mode back however the call ended.
    line_close();
    return 0;
}
