// A program run to its end in a directory, with the CPU time and the peak memory
// it used, for the benchmarks that compare the door with a host tool.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct Usage {
    double cpu_seconds = 0;  // user and system time, the program's waited-for children included
    long peak_kb = 0;        // largest resident set
    int status = -1;         // as wait4 gives it; run_measured gives only runs that exited 0
};

// Starts args[0] (found along PATH) in dir without waiting for it: its standard input the text
// given through a pipe, or /dev/null without one; its standard output and error into the file
// named. Throws std::runtime_error when it cannot be started.
pid_t start_program(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const std::string& input, const std::string& output);
// The user and system time of a run, in seconds.
double cpu_seconds_of(const rusage& used);

// Runs args[0] (found along PATH) in dir, output into a scratch file; waits. Its standard input
// is the text given, or /dev/null without one. Throws std::runtime_error when the program could
// not run or did not exit with status 0.
Usage run_measured(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& input = "");

// The run of the least CPU time among several.
Usage least_cpu(const std::vector<Usage>& runs);
// The largest peak memory among several runs, in KB.
long peak_kb_of(const std::vector<Usage>& runs);

// One line of a benchmark's report: what was measured, the door's and the reference's figure,
// their ratio and the goal; true when the goal is met.
bool report_ratio(const char* what, double door_seconds, double reference_seconds, double goal);
bool report_memory(long peak_kb, long goal_kb);
