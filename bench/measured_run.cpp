/*
 * Forks a program with its input and output redirected, waits for it and turns the kernel's
 * resource usage into figures that the report functions print against goals. run_measured builds
 * on start_program and reaps the child itself, while a direct caller of start_program must wait
 * for the pid it gets. The Usage values of several runs are then reduced to the least CPU time and
 * the largest peak before they are reported.
 */
#include "bench/measured_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "bench/summary_line.h"

pid_t start_program(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const std::string& input, const std::string& output) {
    int keys[2] = {-1, -1};
    if (!input.empty() && pipe(keys) != 0) throw std::runtime_error("no pipe for " + args[0]);
    const pid_t child = fork();
    if (child == 0) {
        const int in = input.empty() ? open("/dev/null", O_RDONLY) : keys[0];
        // The child must drop its copy of the write end, or its own standard input would never
        // reach end of file.
        if (keys[1] >= 0) close(keys[1]);
        // Opened before chdir, so a relative output path is resolved against the caller's
        // directory, not dir.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // A failed chdir or exec shows up only as exit status 127 when the child is waited for.
        _exit(127);
    }
    if (!input.empty()) {
        close(keys[0]);
        if (child > 0 && write(keys[1], input.data(), input.size()) < 0) std::perror("write");
        // Closing the last write end gives the program end of file after the text.
        close(keys[1]);
    }
    if (child < 0) throw std::runtime_error(args[0] + " could not be started");
    return child;
}

double cpu_seconds_of(const rusage& used) {
    // Seconds and microseconds are summed apart, so no carry is needed: 1 s + 0 s and 700000 +
    // 600000 us give 2.3.
    return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

Usage run_measured(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& input) {
    // A file, not /dev/null: GNU grep stops at its first match when its output goes nowhere.
    const pid_t child = start_program(dir, args, input, "/tmp/filewarden-bench-output");
    Usage usage;
    rusage used{};
    if (wait4(child, &usage.status, 0, &used) != child)
        throw std::runtime_error(args[0] + " could not be started");
    // A run that failed on the way did less than the whole work: its figure is no measure.
    if (!WIFEXITED(usage.status) || WEXITSTATUS(usage.status) != 0) {
        throw std::runtime_error(args[0] + " in " + dir.string() + " failed (" +
                                 (WIFEXITED(usage.status)
                                      ? "exit status " + std::to_string(WEXITSTATUS(usage.status))
                                      : "signal " + std::to_string(WTERMSIG(usage.status))) +
                                 ")");
    }
    usage.cpu_seconds = cpu_seconds_of(used);
    usage.peak_kb = used.ru_maxrss;
    return usage;
}

// Needs at least one run, since the result of min_element is dereferenced; on a tie the earliest
// run is given.
Usage least_cpu(const std::vector<Usage>& runs) {
    return *std::min_element(runs.begin(), runs.end(), [](const Usage& a, const Usage& b) {
        return a.cpu_seconds < b.cpu_seconds;
    });
}

long peak_kb_of(const std::vector<Usage>& runs) {
    long peak_kb = 0;
    for (const Usage& used : runs) peak_kb = std::max(peak_kb, used.peak_kb);
    return peak_kb;
}

bool report_ratio(const char* what, double door_seconds, double reference_seconds, double goal) {
    // A reference of zero prints ratio 0.00, yet cpu_ratio_met still counts the goal as missed.
    double ratio = reference_seconds > 0 ? door_seconds / reference_seconds : 0;
    bool met = cpu_ratio_met(door_seconds, reference_seconds, goal);
    std::printf("  %s\n", what);
    std::printf("    door CPU time      %8.3f s\n", door_seconds);
    std::printf("    reference CPU time %8.3f s\n", reference_seconds);
    std::printf("    ratio              %8.2f    goal at most %.1f: %s\n", ratio, goal,
                met ? "met" : "MISSED");
    return met;
}

bool report_memory(long peak_kb, long goal_kb) {
    // Strictly under: a peak of 8192 KB misses a goal of 8192 KB.
    bool met = peak_kb < goal_kb;
    std::printf("    door peak memory   %8ld KB goal under %ld KB: %s\n", peak_kb, goal_kb,
                met ? "met" : "MISSED");
    return met;
}
