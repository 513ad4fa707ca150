// The benchmarks' summary lines, one a figure, that bench/run.sh gathers into one table:
// "SUMMARY|what|door|reference|ratio|goal|verdict", every field plain text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// One figure: what was measured, the door's and the reference's figure, their ratio and the goal.
// A goal set for larger sizes than the run's is shown but not judged: there the door's start, a
// millisecond or two, outweighs the work.
inline void summary_line(const std::string& what, const std::string& door,
                         const std::string& reference, const std::string& ratio,
                         const std::string& goal, bool met, bool judged = true) {
    std::printf("SUMMARY|%s|%s|%s|%s|%s|%s\n", what.c_str(), door.c_str(), reference.c_str(),
                ratio.c_str(), goal.c_str(),
                !judged ? "not judged"
                : met   ? "met"
                        : "MISSED");
    std::fflush(stdout);
}

// A number as the table shows it, with its unit.
inline std::string figure_text(double value, const char* format, const char* unit = "") {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text) + unit;
}

// True when the door took at most `goal` times the reference's CPU time; a reference that took
// no time (its tool failed or had nothing to read) leaves the goal missed.
inline bool cpu_ratio_met(double door_seconds, double reference_seconds, double goal) {
    return reference_seconds > 0 && door_seconds / reference_seconds <= goal;
}

// A CPU-time ratio against a reference, the goal being at most `goal` times the reference; where
// the goal is set only from some size up, `set_for` names those sizes and `judged` says whether
// the run's size is one of them. True when the goal is met or not judged.
inline bool summary_cpu_ratio(const std::string& what, double door_seconds,
                              const std::string& reference_name, double reference_seconds,
                              double goal, bool judged = true, const std::string& set_for = "") {
    const double ratio = reference_seconds > 0 ? door_seconds / reference_seconds : 0;
    const bool met = cpu_ratio_met(door_seconds, reference_seconds, goal);
    summary_line(what, figure_text(door_seconds * 1e3, "%.1f", " ms"),
                 reference_name + " " + figure_text(reference_seconds * 1e3, "%.1f", " ms"),
                 figure_text(ratio, "%.2f"),
                 figure_text(goal, "<= %.1f") + (set_for.empty() ? "" : " from " + set_for), met,
                 judged);
    return met || !judged;
}

// The door's peak resident memory for a job, the goal being under `goal_mb`.
inline bool summary_memory(const std::string& job, double peak_mb, double goal_mb) {
    const bool met = peak_mb < goal_mb;
    summary_line("peak memory: " + job, figure_text(peak_mb, "%.1f", " MB"), "-", "-",
                 figure_text(goal_mb, "< %.0f", " MB"), met);
    return met;
}

// The number after `--name` among the arguments, or the fallback; exits on a bad number.
inline long size_option(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) != 0) continue;
        char* end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0' || value <= 0) {
            std::fprintf(stderr, "%s wants a positive number, not %s\n", name, argv[i + 1]);
            std::exit(2);
        }
        return value;
    }
    return fallback;
}

// The first argument that is neither an option nor an option's number, or empty.
inline std::string plain_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0) {
            ++i;
            continue;
        }
        return argv[i];
    }
    return {};
}
