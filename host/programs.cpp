#include "host/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/console.h"
#include "host/dos_paths.h"

extern char** environ;

namespace {

// What a started program inherits besides the local screen: every signal at its default
// action and none blocked (the door may ignore or block some while it runs), and the end of
// its input in place of the operator's keyboard.
struct CleanStart {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool ready = false;

    CleanStart() {
        if (posix_spawnattr_init(&attributes) != 0) return;
        if (posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attributes);
            return;
        }
        sigset_t every_signal;
        sigset_t no_signal;
        sigfillset(&every_signal);
        // These two are always at their default; some systems refuse to be asked to set them.
        sigdelset(&every_signal, SIGKILL);
        sigdelset(&every_signal, SIGSTOP);
        sigemptyset(&no_signal);
        ready =
            posix_spawnattr_setsigdefault(&attributes, &every_signal) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &no_signal) == 0 &&
            posix_spawnattr_setflags(
                &attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) ==
                0 &&
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    }
    ~CleanStart() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    CleanStart(const CleanStart&) = delete;
    CleanStart& operator=(const CleanStart&) = delete;
};

}  // namespace

// Starts a program along PATH without a shell, on a clean start that shares only the local
// screen, and waits until it has ended.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(name);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProgramResult result;
    CleanStart start;
    // A program that could only be started with the door's own signals and keyboard is not
    // started at all.
    if (!start.ready) return result;
    pid_t child = 0;
    // What the door showed is on the screen before the program writes its own lines there.
    console_flush();
    // posix_spawnp reports a program that is not found or cannot be executed as an error.
    if (posix_spawnp(&child, name.c_str(), &start.actions, &start.attributes, argv.data(),
                     environ) != 0) {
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
