#include "host/programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
        EXPECT_TRUE(result.started) << c.name;
        EXPECT_FALSE(result.killed) << c.name;
        EXPECT_EQ(result.exit_status, c.exit_status) << c.name;
    }
}

TEST(RunProgram, SearchesTheDirectoriesOfPath) {
    TempDir bin;
    write_script(bin / "fw-archiver", "#!/bin/sh\nexit 7\n", fs::perms::owner_all);
    PathInFront path(bin.path);
    ProgramResult result = run_program("fw-archiver", {"-t", "upload.zip"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_status, 7);
}

TEST(RunProgram, ReportsAProgramThatIsMissingOrCannotBeRunAsNotStarted) {
    TempDir bin;
    write_script(bin / "fw-not-executable", "#!/bin/sh\nexit 0\n",
                 fs::perms::owner_read | fs::perms::owner_write);
    PathInFront path(bin.path);
    EXPECT_FALSE(run_program("fw-no-such-archiver", {"-t"}).started);
    EXPECT_FALSE(run_program("fw-not-executable", {}).started);
    EXPECT_FALSE(run_program((bin / "fw-missing").string(), {}).started);
}

TEST(RunProgram, ReportsAProgramEndedByASignalAsKilled) {
    for (const char* signal_name : {"KILL", "TERM", "HUP"}) {
        ProgramResult result =
            run_program("sh", {"-c", std::string("kill -") + signal_name + " $$"});
        EXPECT_TRUE(result.started) << signal_name;
        EXPECT_TRUE(result.killed) << signal_name;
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
    EXPECT_TRUE(result.started);
    EXPECT_EQ(read_text(dir / "screen.txt"), "testing the upload\n");
}

TEST(RunProgram, KeepsWaitingWhenASignalInterruptsTheWait) {
    AlarmDuringWait alarm(50000);
    ProgramResult result = run_program("sh", {"-c", "sleep 0.3; exit 5"});
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.killed);
    EXPECT_EQ(result.exit_status, 5);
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
