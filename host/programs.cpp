#include "host/programs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "host/dos_paths.h"

extern char** environ;

// Starts a program along PATH without a shell, with the door's standard streams, and waits
// until it has ended.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(name);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProgramResult result;
    pid_t child = 0;
    // posix_spawnp reports a program that is not found or cannot be executed as an error.
    if (posix_spawnp(&child, name.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return result;
    }
    result.started = true;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal to the door (a hang-up) must not leave the archiver running unwaited.
        if (errno != EINTR) return result;
    }
    if (WIFSIGNALED(status)) {
        result.killed = true;
    } else if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

// The host path of a file as a program's argument: "./" keeps a relative name that begins
// with "-" from being taken for a switch.
std::string program_path_arg(std::string_view dos_path) {
    std::string path = host_path(dos_path);
    if (!path.empty() && path.front() == '/') return path;
    return "./" + path;
}
