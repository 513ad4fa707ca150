#include "host/programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/file_binary.h"
#include "host/file_text.h"
#include "host/signals.h"
#include "tests/support/stuck_program.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    int exit_status;
};

// Puts a directory in front of PATH for a scope.
struct PathInFront {
    std::string previous;
    explicit PathInFront(const fs::path& directory) {
        const char* path = std::getenv("PATH");
        previous = path != nullptr ? path : "";
        setenv("PATH", (directory.string() + ":" + previous).c_str(), 1);
    }
    ~PathInFront() { setenv("PATH", previous.c_str(), 1); }
};

// Sends the door SIGALRM while it waits, from a handler that does not restart calls.
struct AlarmDuringWait {
    struct sigaction previous {};
    static void ignore(int) {}
    explicit AlarmDuringWait(long micros) {
        struct sigaction action {};
        action.sa_handler = ignore;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &previous);
        itimerval timer{};
        timer.it_value.tv_usec = micros;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~AlarmDuringWait() {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous, nullptr);
    }
};

// Blocks some signals and ignores others in the door for a scope, as the program that
// started it, or the door itself while it runs, may have done.
struct SignalsHeld {
    sigset_t previous_mask;
    struct sigaction previous_int {};
    struct sigaction previous_quit {};
    struct sigaction previous_usr2 {};
    SignalsHeld() {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGUSR1);
        sigaddset(&blocked, SIGHUP);
        sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &previous_int);
        sigaction(SIGQUIT, &ignore, &previous_quit);
        sigaction(SIGUSR2, &ignore, &previous_usr2);
    }
    ~SignalsHeld() {
        sigaction(SIGINT, &previous_int, nullptr);
        sigaction(SIGQUIT, &previous_quit, nullptr);
        sigaction(SIGUSR2, &previous_usr2, nullptr);
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    }
};

// Puts a pipe holding some keys in place of the door's standard input for a scope.
struct KeysOnStandardInput {
    int saved = -1;
    explicit KeysOnStandardInput(std::string_view keys) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        close(ends[1]);
        saved = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    ~KeysOnStandardInput() {
        dup2(saved, STDIN_FILENO);
        close(saved);
    }
};

void write_script(const fs::path& path, std::string_view body, fs::perms perms) {
    write_file(path, body);
    fs::permissions(path, perms);
}

}  // namespace

TEST(RunProgram, GivesTheExitStatusOfAProgramFoundAlongPath) {
    const StatusCase cases[] = {
        {"true", {}, 0},
        {"false", {}, 1},
        {"sh", {"-c", "exit 3"}, 3},
        {"/bin/sh", {"-c", "exit 255"}, 255},
    };
    for (const StatusCase& c : cases) {
        ProgramResult result = run_program(c.name, c.args);
        EXPECT_EQ(result.end, ProgramEnd::exited) << c.name;
        EXPECT_EQ(result.exit_status, c.exit_status) << c.name;
    }
}

TEST(RunProgram, SearchesTheDirectoriesOfPath) {
    TempDir bin;
    write_script(bin / "fw-archiver", "#!/bin/sh\nexit 7\n", fs::perms::owner_all);
    PathInFront path(bin.path);
    ProgramResult result = run_program("fw-archiver", {"-t", "upload.zip"});
    EXPECT_EQ(result.end, ProgramEnd::exited);
    EXPECT_EQ(result.exit_status, 7);
}

TEST(RunProgram, ReportsAProgramThatIsMissingOrCannotBeRunAsNotStarted) {
    TempDir bin;
    write_script(bin / "fw-not-executable", "#!/bin/sh\nexit 0\n",
                 fs::perms::owner_read | fs::perms::owner_write);
    PathInFront path(bin.path);
    EXPECT_EQ(run_program("fw-no-such-archiver", {"-t"}).end, ProgramEnd::not_started);
    EXPECT_EQ(run_program("fw-not-executable", {}).end, ProgramEnd::not_started);
    EXPECT_EQ(run_program((bin / "fw-missing").string(), {}).end, ProgramEnd::not_started);
}

TEST(RunProgram, ReportsAProgramEndedByASignalAsKilled) {
    for (const char* signal_name : {"KILL", "TERM", "HUP"}) {
        ProgramResult result =
            run_program("sh", {"-c", std::string("kill -") + signal_name + " $$"});
        EXPECT_EQ(result.end, ProgramEnd::killed) << signal_name;
    }
}

TEST(RunProgram, PassesEachArgumentAsItIsWithoutAShell) {
    TempDir dir;
    std::string out = (dir / "args.txt").string();
    ProgramResult result = run_program(
        "sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME", "*", "x;exit 9", ""});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(read_text(out), "a b|$HOME|*|x;exit 9||");
}

TEST(RunProgram, SharesTheDoorsStandardOutputAndWaitsForTheEnd) {
    TempDir dir;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int capture = open((dir / "screen.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    dup2(capture, STDOUT_FILENO);
    close(capture);
    ProgramResult result = run_program("sh", {"-c", "sleep 0.2; echo testing the upload"});
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(result.end, ProgramEnd::exited);
    EXPECT_EQ(read_text(dir / "screen.txt"), "testing the upload\n");
}

TEST(RunProgram, KeepsWaitingWhenASignalInterruptsTheWait) {
    AlarmDuringWait alarm(50000);
    ProgramResult result = run_program("sh", {"-c", "sleep 0.3; exit 5"});
    EXPECT_EQ(result.end, ProgramEnd::exited);
    EXPECT_EQ(result.exit_status, 5);
}

// Whatever the door blocks or ignores, the program starts with every signal at its default
// action and none blocked: a termination signal ends it.
TEST(RunProgram, StartsTheProgramWithEverySignalAtItsDefaultAndNoneBlocked) {
    SignalsHeld held;
    for (const char* signal_name : {"TERM", "USR1", "HUP", "INT", "QUIT", "USR2"}) {
        ProgramResult result =
            run_program("sh", {"-c", std::string("kill -") + signal_name + " $$; exit 0"});
        EXPECT_EQ(result.end, ProgramEnd::killed) << signal_name;
    }
    if (!fs::exists("/proc/self/status")) return;
    TempDir dir;
    std::string out = (dir / "status.txt").string();
    ProgramResult result =
        run_program("sh", {"-c", "grep -E '^Sig(Blk|Ign):' /proc/self/status > \"$0\"", out});
    EXPECT_EQ(result.exit_status, 0);
    std::string status = read_text(out);
    ASSERT_EQ(status.size(), 2 * 25u) << status;
    EXPECT_EQ(status.substr(0, 25), "SigBlk:\t0000000000000000\n");
    // The C library keeps the signals between 31 and SIGRTMIN for itself, and its spawn
    // leaves them ignored: no program may use them.
    std::uint64_t ignored = std::stoull(status.substr(33, 16), nullptr, 16);
    for (int reserved = 32; reserved < SIGRTMIN; ++reserved) {
        ignored &= ~(std::uint64_t{1} << (reserved - 1));
    }
    EXPECT_EQ(ignored, 0u) << status;
}

// An archiver that asks a question gets the end of its input, not the operator's keys.
TEST(RunProgram, GivesTheProgramAnEmptyStandardInput) {
    KeysOnStandardInput keys("y\ny\n");
    ProgramResult result = run_program("sh", {"-c", "if read answer; then exit 1; fi; exit 0"});
    EXPECT_EQ(result.end, ProgramEnd::exited);
    EXPECT_EQ(result.exit_status, 0) << "the program read the door's keys";
    // The keys are still the door's.
    std::array<char, 4> left{};
    EXPECT_EQ(read(STDIN_FILENO, left.data(), left.size()), 4);
}

// No file the door opened is open in a program it starts; a descriptor the door did not
// open that way shows that the program would see one.
TEST(RunProgram, LeavesNoFileOfTheDoorOpenInTheProgram) {
    TempDir dir;
    write_file(dir / "USERS.BBS", Bytes{1, 2, 3});
    write_file(dir / "LIMITS.CTL", "50 60\r\n");
    write_file(dir / "NEWUPL.LOG", "");
    ChangeDir here(dir.path);
    FileHandle read_only = open_binary("USERS.BBS", "rb");
    FileHandle updated = open_binary("USERS.BBS", "rb+");
    FileHandle created = open_binary("RA-UDUP.DAT", "wb");
    std::optional<TextFile> text = open_text("LIMITS.CTL", "rt");
    std::optional<TextFile> appended = open_text("NEWUPL.LOG", "a+");
    std::optional<TextFile> batch = open_text("DWDOLBIN.BAT", "wt");
    ASSERT_TRUE(read_only && updated && created && text && appended && batch);
    int inherited = dup(fileno(read_only->stream));
    ASSERT_GE(inherited, 0);
    // The shell's own redirections reach only descriptors up to 9; /dev/fd shows them all.
    if (!fs::exists("/dev/fd/0")) GTEST_SKIP() << "no /dev/fd on this host";
    const char* probe = "for fd; do if [ -e /dev/fd/$fd ]; then exit 1; fi; done; exit 0";
    std::vector<std::string> args = {"-c", probe, "sh"};
    for (OpenFile* file : {read_only.get(), updated.get(), created.get(), text->file.get(),
                           appended->file.get(), batch->file.get()}) {
        args.push_back(std::to_string(fileno(file->stream)));
    }
    EXPECT_EQ(run_program("sh", args).exit_status, 0);
    EXPECT_EQ(run_program("sh", {"-c", probe, "sh", std::to_string(inherited)}).exit_status, 1);
    close(inherited);
}

// The program and whatever it starts can be stopped together, apart from the door's own group.
TEST(RunProgram, RunsEachProgramInAProcessGroupOfItsOwn) {
    TempDir dir;
    std::string out = (dir / "group.txt").string();
    // The fifth field of /proc/PID/stat is the process group.
    ProgramResult result =
        run_program("sh", {"-c", "echo $$ $(cut -d' ' -f5 /proc/$$/stat) > \"$0\"", out});
    ASSERT_EQ(result.end, ProgramEnd::exited);
    std::istringstream ids(read_text(out));
    pid_t pid = 0;
    pid_t group = 0;
    ASSERT_TRUE(ids >> pid >> group) << read_text(out);
    EXPECT_EQ(group, pid);
    EXPECT_NE(group, getpgrp());
}

// A termination signal for the door while the program runs: its group gets SIGTERM, and SIGKILL
// 5 s later, which ends the child that ignores SIGTERM too; the run gives no verdict.
TEST(RunProgram, StopsTheProgramsGroupWhenATerminationSignalComesForTheDoor) {
    signals_install();
    signals_reset();
    TempDir bin;
    StuckProgram program(bin.path, "fw-stuck", "kill -TERM $PPID");
    ProgramResult result = run_program(program.script.string(), {"-t", "upload.zip"});
    EXPECT_TRUE(end_signal_pending());
    signals_reset();
    EXPECT_EQ(result.end, ProgramEnd::stopped);
    EXPECT_TRUE(program.signals_noted().starts_with("TERM\n")) << program.signals_noted();
    std::vector<pid_t> processes = program.processes();
    ASSERT_EQ(processes.size(), 2u);
    for (pid_t pid : processes) EXPECT_TRUE(process_ended(pid)) << pid;
}

// A program stopped by job control gets its SIGTERM too, once it is made to run again.
TEST(RunProgram, StopsAProgramThatJobControlHasStopped) {
    signals_install();
    signals_reset();
    TempDir bin;
    StuckProgram program(bin.path, "fw-stuck", "kill -TERM $PPID; kill -STOP $$");
    ProgramResult result = run_program(program.script.string(), {"-t", "upload.zip"});
    signals_reset();
    EXPECT_EQ(result.end, ProgramEnd::stopped);
    EXPECT_TRUE(program.signals_noted().starts_with("TERM\n")) << program.signals_noted();
    for (pid_t pid : program.processes()) EXPECT_TRUE(process_ended(pid)) << pid;
}

// A door that is already ending starts no program it would have to stop at once.
TEST(RunProgram, StartsNoProgramOnceATerminationSignalHasCome) {
    signals_install();
    signals_reset();
    TempDir dir;
    ASSERT_EQ(raise(SIGTERM), 0);
    ProgramResult result = run_program("sh", {"-c", "touch \"$0\"", (dir / "ran").string()});
    signals_reset();
    EXPECT_EQ(result.end, ProgramEnd::stopped);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST(ProgramPathArg, PutsDotSlashBeforeARelativePath) {
    TempDir board;
    TempDir drive;
    fs::create_directories(drive / "files");
    write_file(drive / "files" / "up.zip", "PK");
    write_file(board / "-n.zip", "PK");
    fs::create_directory_symlink(drive.path, board / "C:");
    ChangeDir here(board.path);
    EXPECT_EQ(program_path_arg("-N.ZIP"), "./-n.zip");
    EXPECT_EQ(program_path_arg("C:\\FILES\\UP.ZIP"), "./C:/files/up.zip");
    EXPECT_EQ(program_path_arg("D:\\UPLOADS\\NEW.ZIP"), "/UPLOADS/NEW.ZIP");
    std::string absolute = (drive / "files").string() + "/UP.ZIP";
    EXPECT_EQ(program_path_arg(absolute), (drive / "files" / "up.zip").string());
}
