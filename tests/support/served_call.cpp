#include "tests/support/served_call.h"

#include <signal.h>
#include <unistd.h>

#include "tests/support/caller_clients.h"
#include "tests/support/door_entry.h"
#include "tests/support/telnet_server.h"

namespace {

namespace fs = std::filesystem;

// A start script for the telnet server's login program, the README's forced command for the SSH
// server, as a BBS runs the door for its door entry.
std::string start_through_server(ServedCall& call) {
    fs::path pid_file = call.dir / "door.pid";
    if (call.way == ServedWay::telnet_server) {
        fs::path script = call.dir / "door.sh";
        write_door_script(script, pid_file, call.board, call.door_words);
        if (std::string fault = start_telnet_server(call.launch, call.dir.path, script);
            !fault.empty())
            return fault;
        start_telnet_caller(call.caller, call.home, call.launch.port);
    } else {
        if (std::string fault = start_ssh_server(
                call.ssh, call.dir.path,
                recorded_door_shell_command(pid_file, call.board, call.door_words));
            !fault.empty())
            return fault;
        start_ssh_caller(call.caller, call.home, call.ssh);
    }
    call.door = recorded_door(pid_file);
    if (call.door < 0) {
        LoopbackLaunch& server =
            call.way == ServedWay::telnet_server ? call.launch : call.ssh.launch;
        return "the server never ran the door; the server said " +
               printable(local_bytes(server.run)) + "; the caller saw " +
               printable(local_bytes(call.caller));
    }
    return "";
}

// The launcher puts the connection at the entry's descriptor and runs the door in its place.
std::string start_on_socket(ServedCall& call) {
    std::vector<std::string> placed{"--fd=" + std::to_string(door32_descriptor)};
    if (std::string fault =
            start_loopback_launch(call.launch, call.board, placed.front(), call.door_words);
        !fault.empty())
        return fault;
    start_telnet_caller(call.caller, call.home, call.launch.port);
    call.door = call.launch.run.pid;
    return "";
}

}  // namespace

// The way's name, in test names.
void PrintTo(ServedWay way, std::ostream* out) {
    *out << (way == ServedWay::telnet_server ? "TelnetServer"
             : way == ServedWay::ssh_server  ? "SshServer"
                                             : "Door32Socket");
}

// The board and the caller's folders in a directory of the call's own.
ServedCall::ServedCall() : board(dir / "board"), home(dir / "caller") {
    fs::create_directory(board);
    fs::create_directory(home);
}

// The door first, so that no door outlives the test; the servers and clients with their members.
ServedCall::~ServedCall() {
    if (door > 0 && !door_ended && way != ServedWay::door32_socket) {
        kill(door, SIGKILL);
        wait_process_end(door, 5s);
    }
}

std::string served_way_unavailable(ServedWay way) {
    if (way == ServedWay::ssh_server) return ssh_server_unavailable();
    if (way == ServedWay::telnet_server &&
        access(std::string(telnet_server_program).c_str(), X_OK) != 0)
        return "telnetd is not installed (Debian's inetutils-telnetd)";
    if (access(std::string(telnet_client_program).c_str(), X_OK) != 0)
        return "telnet is not installed (Debian's inetutils-telnet)";
    return "";
}

std::string_view served_door_entry(ServedWay way) {
    return way == ServedWay::telnet_server ? stdio_entry
           : way == ServedWay::ssh_server  ? ssh_entry
                                           : door32_entry;
}

// The entry's words with the test build of the door, whose pauses return at once.
std::string start_served_call(ServedCall& call, ServedWay way, const ServedCallOptions& options) {
    call.way = way;
    call.door_words =
        door_entry_words(served_door_entry(way), std::string(instant_pause_program), options.job);
    if (options.with_operator) call.door_words = with_operator(call.door_words);
    return way == ServedWay::door32_socket ? start_on_socket(call) : start_through_server(call);
}

ScreenBytes caller_screen_bytes(const ServedCall& call) {
    return call.way == ServedWay::ssh_server ? ScreenBytes::utf8 : ScreenBytes::cp437;
}

// The launcher's child is the door on the DOOR32.SYS way; a server's child otherwise.
bool wait_door_end(ServedCall& call, std::chrono::milliseconds timeout) {
    if (call.door_ended) return true;
    if (call.way == ServedWay::door32_socket) {
        call.door_status = wait_exit(call.launch.run, timeout);
        call.door_ended = call.door_status.has_value();
    } else {
        call.door_ended = call.door > 0 && wait_process_end(call.door, timeout);
    }
    return call.door_ended;
}

std::string door_console_bytes(ServedCall& call) {
    return call.way == ServedWay::door32_socket ? local_bytes(call.launch.run) : std::string();
}
