#include "host/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

TEST(EndSignals, AreRecordedInsteadOfEndingTheProgram) {
    for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        signals_install();
        signals_reset();
        EXPECT_FALSE(end_signal_pending());
        ASSERT_EQ(raise(signal_number), 0);
        EXPECT_TRUE(end_signal_pending()) << signal_number;
        EXPECT_TRUE(end_signal_pending()) << signal_number;
        signals_reset();
        EXPECT_FALSE(end_signal_pending());
    }
}

TEST(EndSignals, InterruptAWaitInProgress) {
    signals_install();
    signals_reset();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pthread_t waiting = pthread_self();
    std::atomic<bool> returned = false;
    // Signalled until the read returns, so a signal that comes before the read begins does not
    // decide.
    std::thread sender([&] {
        while (!returned) {
            usleep(50'000);
            if (!returned) pthread_kill(waiting, SIGTERM);
        }
    });
    // Nothing is ever written: only the signal can end this read.
    char byte = 0;
    ssize_t got = read(ends[0], &byte, 1);
    int error = errno;
    returned = true;
    sender.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_TRUE(end_signal_pending());
    close(ends[0]);
    close(ends[1]);
    signals_reset();
}

TEST(BrokenPipe, IsAnErrorOfTheWriteNotTheEndOfTheProgram) {
    signals_install();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    char byte = 'x';
    EXPECT_EQ(write(ends[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(end_signal_pending());
    close(ends[1]);
}

// The BBS may start the door with SIGCHLD ignored; the kernel would then reap every archiver at
// once, and no exit status would be left to tell a failed test from a passed one.
TEST(ChildSignal, GetsItsDefaultActionSoAnExitStatusIsKept) {
    ASSERT_NE(signal(SIGCHLD, SIG_IGN), SIG_ERR);
    signals_install();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGCHLD, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(3);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child) << "the status was reaped away";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

// A write past the file-size limit fails as on a full disk, instead of ending the door.
TEST(FileSizeLimit, FailsTheWriteInsteadOfEndingTheProgram) {
    signals_install();
    TempDir dir;
    std::string path = (dir / "EXITINFO.BBS").string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string record(400, 'x');
    ssize_t written = write(fd, record.data(), record.size());  // cut at the limit
    ssize_t past = write(fd, record.data(), record.size());     // entirely past it
    int error = errno;
    setrlimit(RLIMIT_FSIZE, &limit);
    close(fd);
    EXPECT_EQ(written, 100);
    EXPECT_EQ(past, -1);
    EXPECT_EQ(error, EFBIG);
    EXPECT_FALSE(end_signal_pending());
}
