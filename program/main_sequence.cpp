// The door's run: the switches, the main screen, the BBS's files, the chosen job and the exit
// path, inside the guard that gives the terminal and the line back.
#include "program/main_sequence.h"

#include <string>

#include "bbsfiles/bbs_config.h"
#include "bbsfiles/exitinfo.h"
#include "bbsfiles/limits.h"
#include "compare/compare_with_others.h"
#include "door/call_state.h"
#include "door/command_line.h"
#include "door/door_exits.h"
#include "door/door_options.h"
#include "door/main_screen.h"
#include "door/remote_console.h"
#include "door/serial_port.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/console_operator.h"
#include "host/signals.h"
#include "program/door_guard.h"
#include "program/exit_path.h"
#include "request/fulfil_request.h"
#include "uploads/after_call.h"
#include "uploads/upload_log_scan.h"

namespace {

// From the switches to the end of the chosen job; leave_call may end it anywhere.
void run_call(const std::vector<std::string_view>& args) {
    console_clear();
    call.started_at = clock_now();
    parse_switches(switch_arguments(args));
    if (call.baud > 0) open_port();
    call.log_path.clear();
    call.sysop_name.clear();
    call.user_name.clear();

    draw_banner_and_title();
    draw_frame();
    read_config();
    // After a call the job checks the last caller's uploads and ends the program its own way.
    if (call.after_call_mode == 1) process_after_call();

    read_exitinfo();
    float msg_ratio = compute_averages();
    read_limits();
    draw_statistics_panel(msg_ratio);
    write_status_lines();

    // One job runs: the upload check first, then the comparison, then the file request.
    if (call.upload_mode == 1) {
        scan_upload_log();
        return;
    }
    if (call.compare_mode == 1)
        compare_with_others();
    else if (call.request_mode == 1)
        run_file_request();
}

// The call, then the exit path; only a fatal file end and after-call mode skip the exit path.
// A door that finds another running in its node directory touches no file and no line.
void run_call_and_exit_path(const std::vector<std::string_view>& args) {
    FileLock node_lock;
    if (!hold_node_directory(node_lock)) return;
    try {
        run_call(args);
    } catch (const LeaveCall&) {
    }
    run_exit_path();
}

// The local screen and keyboard: the operator's socket when one is asked for, else the terminal
// the door runs in, unless the caller has that: then they are nowhere.
void place_local_screen() {
    if (!call.operator_path.empty() && console_listen_for_operator(call.operator_path)) return;
    if (call.line_way == LineWay::stdio) console_show_nowhere();
}

}  // namespace

// Every end but a fatal one (an unusable file, the end of after-call mode) passes through the
// exit path exactly once.
int run_door(const std::vector<std::string_view>& args) {
    read_door_options(args);
    signals_install();
    console_init();
    OperatorSocketSession operator_socket;
    place_local_screen();
    return run_guarded([&] { run_call_and_exit_path(args); });
}
