#include "bench/syscall_trace.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double settle_seconds = 0.5;  // after the first wait begins, before the window

// One line of the trace: when the call began, its name, and the rest.
struct TracedCall {
    double at = 0;
    std::string_view name;
    std::string_view args;  // from the opening parenthesis on
};

// The trace's lines that are calls; signals and exits are left out.
std::vector<TracedCall> calls_of(std::string_view trace) {
    std::vector<TracedCall> calls;
    while (!trace.empty()) {
        std::size_t end = trace.find('\n');
        std::string_view line = trace.substr(0, end);
        trace.remove_prefix(end == std::string_view::npos ? trace.size() : end + 1);
        std::size_t space = line.find(' ');
        std::size_t paren = line.find('(');
        if (space == std::string_view::npos || paren == std::string_view::npos || paren < space)
            continue;
        TracedCall call;
        call.at = std::strtod(std::string(line.substr(0, space)).c_str(), nullptr);
        call.name = line.substr(space + 1, paren - space - 1);
        call.args = line.substr(paren);
        if (call.name.empty() || call.name.front() == '-' || call.name.front() == '+') continue;
        calls.push_back(call);
    }
    return calls;
}

// True for poll and ppoll.
bool is_poll(const TracedCall& call) {
    return call.name == "poll" || call.name == "ppoll";
}

// True when a poll watches the descriptor.
bool polls_fd(const TracedCall& call, int fd) {
    return is_poll(call) &&
           call.args.find("{fd=" + std::to_string(fd) + ",") != std::string_view::npos;
}

// True when a poll may sleep: its timeout is not zero.
bool may_sleep(const TracedCall& call) {
    std::size_t closing = call.args.find("], ");
    if (closing == std::string_view::npos) return false;
    std::string_view rest = call.args.substr(closing + 3);
    std::size_t comma = rest.find(", ");
    if (comma == std::string_view::npos) return false;
    std::string_view timeout = rest.substr(comma + 2);
    if (call.name == "ppoll") return !timeout.starts_with("{tv_sec=0, tv_nsec=0}");
    return !timeout.starts_with("0)");
}

// True when the call's first argument is the descriptor.
bool on_fd(const TracedCall& call, int fd) {
    return call.args.starts_with("(" + std::to_string(fd) + ",");
}

// The descriptor the door opened its COM entry on, or -1.
int line_fd_of(const std::vector<TracedCall>& calls) {
    for (const TracedCall& call : calls) {
        if ((call.name == "openat" || call.name == "open") &&
            call.args.find("COM1\"") != std::string_view::npos) {
            std::size_t result = call.args.rfind(") = ");
            if (result == std::string_view::npos) continue;
            int fd = std::atoi(std::string(call.args.substr(result + 4)).c_str());
            if (fd >= 0) return fd;
        }
    }
    return -1;
}

// What a call returned, or -1 for an error or a call not yet ended.
long result_of(const TracedCall& call) {
    std::size_t result = call.args.rfind(") = ");
    if (result == std::string_view::npos) return -1;
    return std::atol(std::string(call.args.substr(result + 4)).c_str());
}

}  // namespace

// Counts the first screen's calls and the idle window's.
TraceFigures read_trace(std::string_view trace, std::chrono::seconds window, int line_fd) {
    std::vector<TracedCall> calls = calls_of(trace);
    TraceFigures figures;
    if (calls.empty()) return figures;
    const bool handed = line_fd >= 0;
    int line = handed ? line_fd : line_fd_of(calls);
    std::size_t first_wait = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (polls_fd(calls[i], 0) && may_sleep(calls[i])) {
            first_wait = i;
            break;
        }
    }
    bool line_set_up = false;
    for (std::size_t i = 0; i < first_wait; ++i) {
        const TracedCall& call = calls[i];
        bool console = !handed && (on_fd(call, 1) || on_fd(call, 2));
        if (console) ++figures.console_calls;
        if ((call.name == "write" || call.name == "writev") && console) ++figures.console_writes;
        if (line < 0) continue;
        bool write = (call.name == "write" || call.name == "writev" || call.name == "sendto") &&
                     on_fd(call, line);
        bool carrier =
            polls_fd(call, line) || (call.name == "ioctl" && on_fd(call, line) &&
                                     call.args.find("TIOCMGET") != std::string_view::npos);
        if (write || polls_fd(call, line)) line_set_up = true;
        if (!line_set_up) continue;
        if (write) {
            ++figures.line_writes;
            const long bytes = result_of(call);
            if (bytes > 0) figures.line_bytes += bytes;
            if (bytes == 1) ++figures.line_one_byte_writes;
        }
        if (carrier) ++figures.line_carrier_checks;
        if (write || carrier || on_fd(call, line)) ++figures.line_calls;
    }
    double start =
        (first_wait < calls.size() ? calls[first_wait].at : calls.front().at) + settle_seconds;
    double end = start + static_cast<double>(window.count());
    int idle_calls = 0;
    for (const TracedCall& call : calls) {
        if (call.at >= start && call.at < end) ++idle_calls;
    }
    figures.idle_calls_per_second = idle_calls / static_cast<double>(window.count());
    return figures;
}
