#include "tests/support/served_call.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/support/caller_clients.h"
#include "tests/support/door_entry.h"
#include "tests/support/telnet_server.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view door_pid_text = "door pid ";
constexpr std::string_view door_exit_text = "door exit ";
constexpr auto status_timeout = 5s;  // the BBS's record of the exit code after the door's end

// The BBS's scripts as the telnet server's login program or the SSH key's forced command.
std::string start_through_server(ServedCall& call) {
    fs::path bbs = call.dir / "bbs.sh";
    write_bbs_scripts(bbs, call.dir / "door.sh", call.dir / "door.pid", call.dir / "door.status",
                      call.board, call.door_words);
    if (call.way == ServedWay::telnet_server) {
        if (std::string fault = start_telnet_server(call.launch, call.dir.path, bbs);
            !fault.empty())
            return fault;
        start_telnet_caller(call.caller, call.home, call.launch.port);
    } else {
        if (std::string fault = start_ssh_server(call.ssh, call.dir.path, bbs.string());
            !fault.empty())
            return fault;
        start_ssh_caller(call.caller, call.home, call.ssh);
    }
    call.door = recorded_door(call.dir / "door.pid");
    if (call.door < 0) {
        LoopbackLaunch& server =
            call.way == ServedWay::telnet_server ? call.launch : call.ssh.launch;
        return "the server never ran the door; the server said " +
               printable(local_bytes(server.run)) + "; the caller saw " +
               printable(local_bytes(call.caller));
    }
    return "";
}

// A number the launcher says after a text of its own, once its line is whole; -1 when it has
// not said it within the timeout.
int launcher_says(ServedCall& call, std::string_view text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::string said = local_bytes(call.launch.run);
        std::size_t at = said.find(text);
        if (at != std::string::npos && said.find('\n', at) != std::string::npos)
            return std::stoi(said.substr(at + text.size()));
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        wait_for_local(call.launch.run, "\n", 20ms, 2);
    }
}

// The launcher, as the BBS, runs the door as its child with the connection at the entry's
// descriptor.
std::string start_on_socket(ServedCall& call) {
    if (std::string fault = start_loopback_launch(
            call.launch, call.board, "--fd=" + std::to_string(door32_descriptor), call.door_words);
        !fault.empty())
        return fault;
    start_telnet_caller(call.caller, call.home, call.launch.port);
    call.door = static_cast<pid_t>(launcher_says(call, door_pid_text, 10s));
    return call.door > 0
               ? ""
               : "the launcher never ran the door: " + printable(local_bytes(call.launch.run));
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
    if (door > 0 && !door_ended) {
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

// The door's end as the process table shows it.
bool wait_door_end(ServedCall& call, std::chrono::milliseconds timeout) {
    if (!call.door_ended) call.door_ended = call.door > 0 && wait_process_end(call.door, timeout);
    return call.door_ended;
}

bool door_still_running(ServedCall& call) {
    return !call.door_ended && call.door > 0 && !wait_process_end(call.door, 0ms);
}

// The launcher says it on its terminal; the BBS script writes it into its file.
std::optional<int> door_exit_status(ServedCall& call) {
    if (call.way == ServedWay::door32_socket) {
        int code = launcher_says(call, door_exit_text, status_timeout);
        return code >= 0 ? std::optional<int>(code) : std::nullopt;
    }
    auto deadline = std::chrono::steady_clock::now() + status_timeout;
    for (;;) {
        std::ifstream in(call.dir / "door.status");
        std::string line;
        if (std::getline(in, line) && !line.empty()) return std::stoi(line);
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}
