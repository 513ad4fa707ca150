#include "program/door_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "door/door_exits.h"
#include "host/line_serial.h"
#include "tests/support/caller_socket.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

// The operator's keyboard on a pseudo-terminal in place of standard input, and the caller on a
// UNIX socket named COM1 in the board directory.
struct DoorTerminals : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    int keyboard_master = -1;
    int keyboard_slave = -1;
    int saved_stdin = -1;
    CallerSocket bbs{board / "COM1"};
    termios cooked{};

    void SetUp() override {
        ASSERT_EQ(openpty(&keyboard_master, &keyboard_slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(keyboard_slave, &cooked), 0);
        saved_stdin = dup(STDIN_FILENO);
        dup2(keyboard_slave, STDIN_FILENO);
    }
    void TearDown() override {
        line_close();
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
        close(keyboard_master);
        close(keyboard_slave);
    }
    // The keyboard's local modes now.
    tcflag_t keyboard_modes() const {
        termios now{};
        tcgetattr(keyboard_slave, &now);
        return now.c_lflag;
    }
};

// What the door's body throws, and what the operator reads about it.
struct Thrown {
    std::string what;
    void (*body)();
    std::string message;  // empty: nothing is shown
};

const Thrown every_kind[] = {
    {"a fatal file end", [] { throw FatalEnd{}; }, ""},
    {"a library error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
    // A path the caller typed, quoted in a library's message, does not drive the terminal.
    {"an error quoting a path", [] { throw std::runtime_error("cannot open \x1b[2J\x1b]0;x\x07"); },
     "cannot open ?[2J?]0;x?"},
    {"an exception of no standard type", [] { throw 42; }, "an unexpected error"},
    {"a leave_call outside the exit path", [] { throw LeaveCall{}; }, "an unexpected error"},
    {"no exception", [] {}, ""},
};

TEST_F(DoorTerminals, EveryWayOutRestoresTheTerminalAndClosesTheLineOnce) {
    for (const Thrown& kind : every_kind) {
        SCOPED_TRACE(kind.what);
        int caller = -1;
        tcflag_t during = 0;
        StdoutCapture screen;
        int code = run_guarded([&] {
            during = keyboard_modes();
            ASSERT_TRUE(line_open(0, 2400));
            caller = bbs.accept_caller();
            // Keys the operator types that the door never reads.
            ASSERT_EQ(write(keyboard_master, "dir\r", 4), 4);
            pollfd typed{keyboard_slave, POLLIN, 0};
            ASSERT_EQ(poll(&typed, 1, 1000), 1) << "the keys reached the keyboard";
            kind.body();
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(during & (ECHO | ICANON | ISIG), 0u) << "raw keys during the run";
        EXPECT_EQ(keyboard_modes(), cooked.c_lflag) << "the keyboard's own mode is back";
        EXPECT_FALSE(line_is_open());
        ASSERT_GE(caller, 0);
        char byte = 0;
        EXPECT_EQ(recv(caller, &byte, 1, MSG_DONTWAIT), 0) << "the caller sees the line closed";
        close(caller);
        int typed_unread = -1;
        ASSERT_EQ(ioctl(keyboard_slave, FIONREAD, &typed_unread), 0);
        EXPECT_EQ(typed_unread, 0) << "keys left for the shell to run";
        // The terminal's wrap is off for the run; at its end come the default attributes, a
        // visible cursor and the wrap.
        std::string shown =
            kind.message.empty() ? "" : "\nFILEWARDEN stopped: " + kind.message + "\n";
        EXPECT_EQ(screen.text(), "\x1b[?7l" + shown + "\x1b[0m\x1b[?25h\x1b[?7h");
    }
}

// A node directory with the BBS's EXITINFO.BBS in it.
struct NodeGuard : ::testing::Test {
    TempDir node;
    ChangeDir in_node{node.path};
    void SetUp() override { write_bytes(node / "EXITINFO.BBS", exitinfo(UserFields{})); }
    bool guard_exists() const { return std::filesystem::exists(node / node_guard_name); }
};

// How the BBS holds EXITINFO.BBS while its door runs: the locks that DOS share modes become.
struct BbsLock {
    const char* what;
    int fcntl_type;  // F_WRLCK or F_RDLCK on the whole file, or 0 for none
    int flock_mode;  // LOCK_EX or LOCK_SH, or 0 for none
};

const BbsLock bbs_locks[] = {
    {"a write lock of the whole file", F_WRLCK, 0},
    {"a read lock of the whole file", F_RDLCK, 0},
    {"an exclusive flock", 0, LOCK_EX},
    {"a shared flock", 0, LOCK_SH},
    {"a write lock and an exclusive flock", F_WRLCK, LOCK_EX},
};

// The BBS, a process of its own, holding its lock on EXITINFO.BBS until it is told to end.
struct BbsHolding {
    pid_t pid = -1;
    int ready[2] = {-1, -1};
    int finish[2] = {-1, -1};
    bool held = false;

    explicit BbsHolding(const BbsLock& lock) {
        if (pipe(ready) != 0 || pipe(finish) != 0) return;
        pid = fork();
        if (pid == 0) {
            int fd = open("EXITINFO.BBS", O_RDWR);
            struct flock whole {};
            whole.l_type = static_cast<short>(lock.fcntl_type);
            whole.l_whence = SEEK_SET;
            bool locked = fd >= 0 && (lock.fcntl_type == 0 || fcntl(fd, F_SETLK, &whole) == 0) &&
                          (lock.flock_mode == 0 || flock(fd, lock.flock_mode | LOCK_NB) == 0);
            char byte = locked ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(finish[0], &byte, 1);
            _exit(0);
        }
        char byte = 0;
        held = pid > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
    }
    ~BbsHolding() {
        if (pid > 0) {
            (void)!write(finish[1], "x", 1);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {ready[0], ready[1], finish[0], finish[1]})
            if (fd >= 0) close(fd);
    }
};

TEST_F(NodeGuard, ABbsHoldingItsExitinfoLockedDoesNotStopTheDoor) {
    for (const BbsLock& lock : bbs_locks) {
        SCOPED_TRACE(lock.what);
        BbsHolding bbs(lock);
        ASSERT_TRUE(bbs.held);
        StdoutCapture screen;
        FileLock node_lock;
        EXPECT_TRUE(hold_node_directory(node_lock));
        EXPECT_TRUE(node_lock) << "the guard is held";
        console_flush();
        EXPECT_EQ(screen.text(), "");
        node_lock.reset();
        EXPECT_FALSE(guard_exists()) << "the run leaves no guard behind";
    }
}

// A second door is kept out while the first holds the node, without taking its guard away;
// once the first is done, the next door gets the node, also after a guard a kill left behind.
TEST_F(NodeGuard, OneDoorAtATimeHoldsTheNode) {
    FileLock first;
    ASSERT_TRUE(hold_node_directory(first));
    ASSERT_TRUE(guard_exists());
    {
        StdoutCapture screen;
        FileLock second;
        EXPECT_FALSE(hold_node_directory(second));
        EXPECT_FALSE(second);
        console_flush();
        EXPECT_EQ(screen.text(), "\nAnother FILEWARDEN is running in this node directory\n");
    }
    EXPECT_TRUE(guard_exists()) << "the door kept out leaves the first one's guard";
    pid_t other_process = fork();
    ASSERT_GE(other_process, 0);
    if (other_process == 0) {
        FileLock other;
        _exit(lock_guard_file(node_guard_name, other) == LockResult::busy ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(other_process, &status, 0), other_process);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a door in another process";

    first.reset();
    EXPECT_FALSE(guard_exists());
    write_file(node / node_guard_name, "");  // left by a door that was killed
    FileLock next;
    EXPECT_TRUE(hold_node_directory(next));
    EXPECT_TRUE(next);
    next.reset();
    EXPECT_FALSE(guard_exists());
}

}  // namespace
