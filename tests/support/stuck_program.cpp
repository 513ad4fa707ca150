#include "tests/support/stuck_program.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

// The script, with the folder's files named in it.
StuckProgram::StuckProgram(const fs::path& folder, const std::string& name,
                           std::string_view first_step)
    : script(folder / name),
      pids(folder / (name + ".pids")),
      signals(folder / (name + ".signals")) {
    std::string text = "#!/bin/sh\n";
    // The child ignores SIGTERM: only a SIGKILL to the whole group ends it.
    text += "(trap '' TERM; exec sleep 1000) &\n";
    text += "echo \"$$ $!\" > '" + pids.string() + "'\n";
    text += "trap 'echo TERM >> \"" + signals.string() + "\"' TERM\n";
    if (!first_step.empty()) text += std::string(first_step) + "\n";
    text += "echo \"" + name + " is testing $2\"\n";
    // A SIGTERM ends the sleep and runs the trap; the loop goes on.
    text += "while :; do sleep 1; done\n";
    write_file(script, text);
    fs::permissions(script, fs::perms::owner_all);
}

// Nothing of a test's program outlives the test, however the door handled it.
StuckProgram::~StuckProgram() {
    for (pid_t pid : processes()) ::kill(pid, SIGKILL);
}

std::vector<pid_t> StuckProgram::processes() const {
    std::vector<pid_t> found;
    std::ifstream in(pids);
    pid_t pid = 0;
    while (in >> pid) found.push_back(pid);
    return found;
}

std::string StuckProgram::signals_noted() const {
    return fs::exists(signals) ? read_text(signals) : std::string();
}

// A zombie counts as ended: the machine's first process may never reap an orphan.
bool process_ended(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::size_t after_name = line.rfind(')');
        if (after_name != std::string::npos && line.compare(after_name, 3, ") Z") == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
