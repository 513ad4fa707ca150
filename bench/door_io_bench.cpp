// What the real door costs while it waits at the Press ANY KEY prompt, and how many system
// calls it makes to draw its first screen, each beside its goal and beside a process that waits
// the same time doing nothing. The door runs under pseudo-terminals as a BBS would start it.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/summary_line.h"
#include "bench/syscall_trace.h"
#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr auto idle_window = std::chrono::seconds(20);        // the wait measured
constexpr auto settle_time = std::chrono::milliseconds(500);  // after the prompt, before measuring
constexpr double wakeups_per_second_goal = 1.0;
constexpr double idle_cpu_ms_goal = 2.0;
// The comparison's first screen is 61 texts through remote_printf and repeat_char: banner, title,
// frame, panel, labels, bars and prompt (the clear and the status lines are the console's own).
constexpr int first_screen_texts = 61;
constexpr double line_calls_per_text_goal = 3.0;  // a carrier check and a write, and a spare
constexpr int console_calls_per_wait_goal =
    3;  // a flush, and the terminal's size asked by the status lines
const char* const strace_program = "/usr/bin/strace";

// The scheduler's account of a process: time on a CPU and times it went to sleep.
struct ProcessUse {
    double cpu_ms = 0;
    long sleeps = 0;  // voluntary context switches: each is a wait that ended in a wake-up
};

// What a process has used so far, from /proc; throws when it has gone.
ProcessUse process_use(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long on_cpu_ns = 0;
    if (!(schedstat >> on_cpu_ns))
        throw std::runtime_error("no schedstat for " + std::to_string(pid));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ProcessUse use;
    use.cpu_ms = static_cast<double>(on_cpu_ns) / 1e6;
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) use.sleeps = std::stol(line.substr(24));
    }
    return use;
}

// The idle figures of one process over the window.
struct IdleFigures {
    double wakeups_per_second = 0;
    double cpu_ms = 0;
};

// Watches a waiting process for the window.
IdleFigures measure_idle_process(pid_t pid) {
    ProcessUse before = process_use(pid);
    std::this_thread::sleep_for(idle_window);
    ProcessUse after = process_use(pid);
    double seconds = std::chrono::duration<double>(idle_window).count();
    return {static_cast<double>(after.sleeps - before.sleeps) / seconds,
            after.cpu_ms - before.cpu_ms};
}

constexpr std::string_view protocol_prompt =
    "Transfert Protocol:";  // the file request's first wait

// The arguments of the comparison, with or without a caller's line.
std::vector<std::string> comparison_args(CallerLine line) {
    if (line == CallerLine::none) return {"T30", "S"};
    return {"B38400", "T30", "S"};
}

// The door waiting at its first prompt, watched for the window.
IdleFigures idle_door(CallerLine line, std::vector<std::string> args = {},
                      std::string_view prompt = any_key_prompt) {
    if (args.empty()) args = comparison_args(line);
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path, .args = args, .line = line});
    if (!wait_for_local(run, prompt, 20s)) throw std::runtime_error("the door showed no prompt");
    std::this_thread::sleep_for(settle_time);
    return measure_idle_process(run.pid);
}

// The comparison for a caller at 38400 bps on standard input and output (--line stdio).
const std::vector<std::string> stdio_args = {"--line", "stdio", "B38400", "T30", "S"};

// The door waiting at its first prompt on a line the BBS handed it (--line stdio), where no
// local screen is shown: the prompt is awaited on the caller's side.
IdleFigures idle_handed_door(CallerLine line) {
    TempDir board;
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path, .args = stdio_args, .line = line});
    if (!wait_for_remote(run, any_key_prompt_sent, 20s))
        throw std::runtime_error("the door on standard input and output showed no prompt");
    std::this_thread::sleep_for(settle_time);
    return measure_idle_process(run.pid);
}

// Connects to the operator's socket as an operator's program would, and reads what the door
// sends (the screen since its last clear) until it has been quiet for a moment; -1 when the
// socket cannot be reached.
int connect_operator(const std::filesystem::path& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    pollfd ready{fd, POLLIN, 0};
    char bytes[4096];
    while (poll(&ready, 1, 200) > 0 && read(fd, bytes, sizeof bytes) > 0) {
    }
    return fd;
}

// The door waiting at its first prompt with its local screen on the operator's socket
// (--operator PATH), the caller on a pty line; with an operator connected or with none.
IdleFigures idle_operator_door(bool connected) {
    TempDir board;
    TempDir sockets;
    const std::filesystem::path socket_path = sockets / "operator";
    write_board(board.path, typical_board());
    DoorRun run;
    start_door(run, {.board = board.path,
                     .args = {"P1", "B38400", "T30", "S", "--operator", socket_path.string()},
                     .line = CallerLine::pty});
    if (!wait_for_remote(run, any_key_prompt_sent, 20s))
        throw std::runtime_error("the door with an operator's socket showed no prompt");
    int operator_side = -1;
    if (connected && (operator_side = connect_operator(socket_path)) < 0)
        throw std::runtime_error("no operator's socket at " + socket_path.string());
    std::this_thread::sleep_for(settle_time);
    IdleFigures figures = measure_idle_process(run.pid);
    if (operator_side >= 0) close(operator_side);
    return figures;
}

// A process that sleeps through the window without polling anything.
IdleFigures idle_reference() {
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(settle_time);
    IdleFigures figures = measure_idle_process(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return figures;
}

// The first child of a process (strace's tracee), or -1.
pid_t first_child(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t child = -1;
    if (!(children >> child)) return -1;
    return child;
}

// True for the lines the BBS hands over as the door's standard input and output (--line stdio).
bool on_stdio(CallerLine line) {
    return line == CallerLine::stdio_pty || line == CallerLine::stdio_socket;
}

// The door run under strace from its start: the first screen, then the window at the prompt.
// On standard input and output (--line stdio) only the first screen is counted, its line being
// standard output; the prompt is awaited on the caller's side, where no local screen is shown.
TraceFigures traced_door(CallerLine line) {
    TempDir board;
    write_board(board.path, typical_board());
    std::filesystem::path trace_file = board / "door.trace";
    std::vector<std::string> args{
        "-ttt", "-s", "65536", "-o", trace_file.string(), "--", FILEWARDEN_PROGRAM};
    const bool handed = on_stdio(line);
    for (const std::string& arg : handed ? stdio_args : comparison_args(line)) args.push_back(arg);
    DoorRun run;
    start_door(run, {.board = board.path, .args = args, .line = line, .program = strace_program});
    const bool prompted = handed ? wait_for_remote(run, any_key_prompt_sent, 20s)
                                 : wait_for_local(run, any_key_prompt, 20s);
    if (!prompted) throw std::runtime_error("the traced door showed no prompt");
    std::this_thread::sleep_for(handed ? settle_time : settle_time + idle_window + settle_time);
    pid_t door = first_child(run.pid);
    if (door > 0) kill(door, SIGKILL);
    wait_exit(run, 10s);
    std::ifstream trace(trace_file);
    std::stringstream text;
    text << trace.rdbuf();
    return read_trace(text.str(), idle_window, handed ? STDOUT_FILENO : -1);
}

// A sleep under strace over the window: what waiting with nothing done costs in calls.
TraceFigures traced_reference() {
    TempDir dir;
    std::filesystem::path trace_file = dir / "sleep.trace";
    std::string command =
        std::string(strace_program) + " -ttt -o " + trace_file.string() + " /bin/sleep " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(idle_window).count() + 2);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("strace sleep");
    std::ifstream trace(trace_file);
    std::stringstream text;
    text << trace.rdbuf();
    return read_trace(text.str(), idle_window);
}

// Runs a measure on its own thread, keeping its result or its failure.
template <typename Result>
std::thread run_beside(Result& result, std::string& failure, std::function<Result()> measure) {
    return std::thread([&result, &failure, measure] {
        try {
            result = measure();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
}

// "met" or "NOT MET".
const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// The first screen's calls on the line within their goal; none seen (the line's open missed in
// the trace) is no figure, and misses it.
bool line_calls_met(const TraceFigures& trace) {
    return trace.line_calls > 0 &&
           static_cast<double>(trace.line_calls) / first_screen_texts <= line_calls_per_text_goal;
}

// The first screen's writes on the line: never one a byte, at most one a text.
bool line_writes_met(const TraceFigures& trace) {
    return trace.line_writes > 0 && trace.line_writes <= first_screen_texts &&
           trace.line_bytes > trace.line_writes;
}

}  // namespace

int main() {
    IdleFigures local_idle, line_idle, request_idle, reference_idle;
    IdleFigures stdio_pty_idle, stdio_socket_idle, operator_absent_idle, operator_connected_idle;
    TraceFigures local_trace, line_trace, reference_trace, stdio_pty_trace, stdio_socket_trace;
    std::string failures[13];
    std::printf("Measuring the door at its first prompt for %lld s (about half a minute) ...\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(idle_window).count()));
    std::vector<std::thread> measures;
    measures.push_back(run_beside<IdleFigures>(local_idle, failures[0],
                                               [] { return idle_door(CallerLine::none); }));
    measures.push_back(
        run_beside<IdleFigures>(line_idle, failures[1], [] { return idle_door(CallerLine::pty); }));
    measures.push_back(run_beside<IdleFigures>(reference_idle, failures[2], idle_reference));
    measures.push_back(run_beside<TraceFigures>(local_trace, failures[3],
                                                [] { return traced_door(CallerLine::none); }));
    measures.push_back(run_beside<TraceFigures>(line_trace, failures[4],
                                                [] { return traced_door(CallerLine::pty); }));
    measures.push_back(run_beside<TraceFigures>(reference_trace, failures[5], traced_reference));
    measures.push_back(run_beside<IdleFigures>(request_idle, failures[6], [] {
        return idle_door(CallerLine::pty, {"B38400", "DC:\\DL", "FA1", "T30"}, protocol_prompt);
    }));
    measures.push_back(run_beside<IdleFigures>(
        stdio_pty_idle, failures[7], [] { return idle_handed_door(CallerLine::stdio_pty); }));
    measures.push_back(run_beside<IdleFigures>(
        stdio_socket_idle, failures[8], [] { return idle_handed_door(CallerLine::stdio_socket); }));
    measures.push_back(run_beside<IdleFigures>(operator_absent_idle, failures[9],
                                               [] { return idle_operator_door(false); }));
    measures.push_back(run_beside<IdleFigures>(operator_connected_idle, failures[10],
                                               [] { return idle_operator_door(true); }));
    measures.push_back(run_beside<TraceFigures>(stdio_pty_trace, failures[11],
                                                [] { return traced_door(CallerLine::stdio_pty); }));
    measures.push_back(run_beside<TraceFigures>(
        stdio_socket_trace, failures[12], [] { return traced_door(CallerLine::stdio_socket); }));
    for (std::thread& measure : measures) measure.join();
    bool failed = false;
    for (const std::string& failure : failures) {
        if (!failure.empty()) {
            std::fprintf(stderr, "bench failed: %s\n", failure.c_str());
            failed = true;
        }
    }
    if (failed) return 1;

    std::printf(
        "\nIdle wait, %lld s at a prompt: Press ANY KEY of the comparison (S T30), or the file "
        "request's\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(idle_window).count()));
    std::printf("  %-34s %12s %10s %12s   %s\n", "", "wake-ups/s", "CPU ms", "syscalls/s",
                "goal: <= 1 wake-up/s, < 2 ms CPU");
    auto idle_row = [](const char* name, const IdleFigures& idle, const TraceFigures& trace,
                       bool judged) {
        bool met =
            idle.wakeups_per_second <= wakeups_per_second_goal && idle.cpu_ms < idle_cpu_ms_goal;
        std::printf("  %-34s %12.2f %10.3f %12.2f   %s\n", name, idle.wakeups_per_second,
                    idle.cpu_ms, trace.idle_calls_per_second,
                    judged ? verdict(met) : "(reference)");
    };
    idle_row("local console only", local_idle, local_trace, true);
    idle_row("with a caller's line (pty, B38400)", line_idle, line_trace, true);
    std::printf("  %-34s %12.2f %10.3f %12s   %s\n", "file request's prompt, with a line",
                request_idle.wakeups_per_second, request_idle.cpu_ms, "-",
                verdict(request_idle.wakeups_per_second <= wakeups_per_second_goal &&
                        request_idle.cpu_ms < idle_cpu_ms_goal));
    auto handed_row = [](const char* name, const IdleFigures& idle) {
        std::printf("  %-34s %12.2f %10.3f %12s   %s\n", name, idle.wakeups_per_second, idle.cpu_ms,
                    "-",
                    verdict(idle.wakeups_per_second <= wakeups_per_second_goal &&
                            idle.cpu_ms < idle_cpu_ms_goal));
    };
    handed_row("--line stdio, a pty", stdio_pty_idle);
    handed_row("--line stdio, a socket", stdio_socket_idle);
    handed_row("--operator, nobody connected", operator_absent_idle);
    handed_row("--operator, an operator connected", operator_connected_idle);
    idle_row("sleep, nothing done", reference_idle, reference_trace, false);

    std::printf(
        "\nSystem calls for the first screen (start to the first wait for a key, %d texts)\n",
        first_screen_texts);
    // With a line, the line's figure counts only when its calls were seen at all.
    auto screen_row = [](const char* name, const TraceFigures& trace, bool with_line) {
        double per_text = static_cast<double>(trace.line_calls) / first_screen_texts;
        bool console_met = trace.console_calls <= console_calls_per_wait_goal;
        std::printf("  %s\n", name);
        if (with_line) {
            std::printf(
                "    line:    %5d calls (%d writes, %d carrier checks, %d other), %.2f a text   "
                "goal <= %.0f a text: %s\n",
                trace.line_calls, trace.line_writes, trace.line_carrier_checks,
                trace.line_calls - trace.line_writes - trace.line_carrier_checks, per_text,
                line_calls_per_text_goal, verdict(line_calls_met(trace)));
        }
        std::printf(
            "    console: %5d calls (%d writes) for its one wait                    goal <= %d a "
            "wait: %s\n",
            trace.console_calls, trace.console_writes, console_calls_per_wait_goal,
            verdict(console_met));
    };
    screen_row("local console only", local_trace, false);
    screen_row("with a caller's line (pty, B38400)", line_trace, true);
    std::printf(
        "\nWrites of the first screen on the caller's line (goal: at most one a text, %d)\n",
        first_screen_texts);
    auto writes_row = [](const char* name, const TraceFigures& trace) {
        std::printf("  %-34s %5d writes of %6ld bytes, %d of one byte: %s\n", name,
                    trace.line_writes, trace.line_bytes, trace.line_one_byte_writes,
                    verdict(line_writes_met(trace)));
    };
    writes_row("COM1, a pty", line_trace);
    writes_row("--line stdio, a pty", stdio_pty_trace);
    writes_row("--line stdio, a socket", stdio_socket_trace);

    const std::string window =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(idle_window).count()) +
        " s";
    auto idle_summary = [&](const std::string& where, const IdleFigures& idle) {
        summary_line("idle wait, " + where + ": wake-ups a second over " + window,
                     figure_text(idle.wakeups_per_second, "%.2f", "/s"),
                     "sleep " + figure_text(reference_idle.wakeups_per_second, "%.2f", "/s"), "-",
                     figure_text(wakeups_per_second_goal, "<= %.0f", "/s"),
                     idle.wakeups_per_second <= wakeups_per_second_goal);
        summary_line(
            "idle wait, " + where + ": CPU over " + window, figure_text(idle.cpu_ms, "%.3f", " ms"),
            "sleep " + figure_text(reference_idle.cpu_ms, "%.3f", " ms"), "-",
            figure_text(idle_cpu_ms_goal, "< %.0f", " ms"), idle.cpu_ms < idle_cpu_ms_goal);
    };
    idle_summary("local (S)", local_idle);
    idle_summary("with a line (S)", line_idle);
    idle_summary("with a line (file request)", request_idle);
    idle_summary("--line stdio on a pty (S)", stdio_pty_idle);
    idle_summary("--line stdio on a socket (S)", stdio_socket_idle);
    idle_summary("--operator, nobody connected (S)", operator_absent_idle);
    idle_summary("--operator, an operator connected (S)", operator_connected_idle);
    const double line_per_text = static_cast<double>(line_trace.line_calls) / first_screen_texts;
    summary_line("first screen: system calls on the line a text (" +
                     std::to_string(line_trace.line_calls) + " for " +
                     std::to_string(first_screen_texts) + " texts)",
                 figure_text(line_per_text, "%.2f"), "-", "-",
                 figure_text(line_calls_per_text_goal, "<= %.0f"), line_calls_met(line_trace));
    for (auto [where, trace] : {std::pair{"COM1 on a pty", &line_trace},
                                std::pair{"--line stdio on a pty", &stdio_pty_trace},
                                std::pair{"--line stdio on a socket", &stdio_socket_trace}}) {
        summary_line(std::string("first screen: writes on the line, ") + where + " (" +
                         std::to_string(trace->line_bytes) + " bytes, " +
                         std::to_string(trace->line_one_byte_writes) + " writes of one byte)",
                     std::to_string(trace->line_writes), "-", "-",
                     "<= " + std::to_string(first_screen_texts) + ", never one a byte",
                     line_writes_met(*trace));
    }
    for (auto [where, trace] :
         {std::pair{"local", &local_trace}, std::pair{"with a line", &line_trace}}) {
        summary_line(std::string("first screen: system calls on the console for its one wait, ") +
                         where + " (" + std::to_string(trace->console_writes) + " writes)",
                     std::to_string(trace->console_calls), "-", "-",
                     "<= " + std::to_string(console_calls_per_wait_goal),
                     trace->console_calls <= console_calls_per_wait_goal);
    }
    return 0;
}
