// Advisory locks between doors of several nodes: another open of the file stands for another
// door, since the locks belong to the open file; a child process stands for another program.
#include "host/file_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct FileLocks : ::testing::Test {
    TempDir dir;
    ChangeDir in_dir{dir.path};
};

// Milliseconds a call takes.
template <class Call>
long long elapsed_ms(Call&& call) {
    auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

TEST_F(FileLocks, ANamedFileIsOneHoldersAtATimeAndFreeOnceReleased) {
    write_file(dir / "files.bbs", "A.ZIP  a file\r\n");
    FileLock first;
    ASSERT_EQ(lock_named_file("FILES.BBS", 0, first), LockResult::held);  // any case, as DOS
    FileLock second;
    EXPECT_EQ(lock_named_file("files.bbs", 0, second), LockResult::busy);
    EXPECT_FALSE(second);
    long long waited =
        elapsed_ms([&] { EXPECT_EQ(lock_named_file("files.bbs", 300, second), LockResult::busy); });
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 3000) << "the wait is bounded";

    // Released while the other waits: the waiter has it at once.
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        first.reset();
    });
    EXPECT_EQ(lock_named_file("files.bbs", 3000, second), LockResult::held);
    release.join();
    EXPECT_EQ(read_text(dir / "files.bbs"), "A.ZIP  a file\r\n") << "a lock writes nothing";
}

// A door that opened the list just before another renamed a new list over it must not lock
// the old file that nobody reads any more.
TEST_F(FileLocks, ALockOnANameFollowsTheFileRenamedOverIt) {
    write_file(dir / "files.bbs", "old list\r\n");
    FileLock rewriting;
    ASSERT_EQ(lock_named_file("files.bbs", 0, rewriting), LockResult::held);
    FileLock waiting;
    LockResult waited = LockResult::unusable;
    std::thread other([&] { waited = lock_named_file("files.bbs", 3000, waiting); });
    std::this_thread::sleep_for(100ms);
    write_file(dir / "files.bKK", "new list\r\n");
    fs::rename(dir / "files.bKK", dir / "files.bbs");
    rewriting.reset();
    other.join();
    ASSERT_EQ(waited, LockResult::held);
    // The waiter holds the file now under the name.
    FileLock third;
    EXPECT_EQ(lock_named_file("files.bbs", 0, third), LockResult::busy);
    waiting.reset();
    EXPECT_EQ(lock_named_file("files.bbs", 0, third), LockResult::held);
}

TEST_F(FileLocks, OnlyAnOrdinaryFileThatCanBeWrittenCanBeLocked) {
    fs::create_directory(dir / "AREA");
    ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0600), 0);
    write_file(dir / "READONLY.BBS", "x");
    fs::permissions(dir / "READONLY.BBS", fs::perms::owner_read);
    FileLock lock;
    for (const char* name : {"MISSING.BBS", "AREA", "PIPE"}) {
        EXPECT_EQ(lock_named_file(name, 0, lock), LockResult::unusable) << name;
        EXPECT_FALSE(lock);
    }
    if (geteuid() != 0) {  // the superuser writes any file
        EXPECT_EQ(lock_named_file("READONLY.BBS", 0, lock), LockResult::unusable);
    }
}

// A guard file of the door's own: made when missing, whatever the case of the name on disk,
// one holder at a time, and gone once released; one that a killed door left serves the next.
TEST_F(FileLocks, AGuardFileIsMadeHeldByOneAndRemovedOnRelease) {
    FileLock first;
    FileLock second;
    ASSERT_EQ(lock_guard_file("guard.lck", first), LockResult::held);
    EXPECT_TRUE(fs::exists(dir / "guard.lck"));
    EXPECT_EQ(lock_guard_file("GUARD.LCK", second), LockResult::busy);
    EXPECT_FALSE(second);
    EXPECT_TRUE(fs::exists(dir / "guard.lck")) << "a door kept out leaves the guard";
    first.reset();
    EXPECT_FALSE(fs::exists(dir / "guard.lck"));

    write_file(dir / "GUARD.LCK", "");  // left behind by a killed door
    ASSERT_EQ(lock_guard_file("guard.lck", second), LockResult::held);
    EXPECT_EQ(lock_named_file("GUARD.LCK", 0, first), LockResult::busy) << "the same file";
    second.reset();
    EXPECT_TRUE(fs::is_empty(dir.path));
}

// A guard made anew under the name by another door while this one held the old file is
// not removed when this one lets go: it is the other door's.
TEST_F(FileLocks, ReleasingAGuardLeavesOneMadeAnewUnderItsName) {
    FileLock first;
    ASSERT_EQ(lock_guard_file("guard.lck", first), LockResult::held);
    fs::remove(dir / "guard.lck");
    FileLock second;
    ASSERT_EQ(lock_guard_file("guard.lck", second), LockResult::held);
    first.reset();
    EXPECT_TRUE(fs::exists(dir / "guard.lck"));
    FileLock third;
    EXPECT_EQ(lock_guard_file("guard.lck", third), LockResult::busy);
    second.reset();
    EXPECT_FALSE(fs::exists(dir / "guard.lck"));
}

// Where the name cannot be a file the door may lock, the guard is unusable and nothing is made.
TEST_F(FileLocks, AGuardWhereNoFileCanBeIsUnusable) {
    fs::create_directory(dir / "DIR.LCK");
    fs::create_symlink(dir / "elsewhere", dir / "LINK.LCK");
    FileLock lock;
    for (const char* name : {"DIR.LCK", "LINK.LCK", "MISSING\\GUARD.LCK"}) {
        EXPECT_EQ(lock_guard_file(name, lock), LockResult::unusable) << name;
        EXPECT_FALSE(lock);
    }
    EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "no file made through a link";
}

TEST_F(FileLocks, RecordsOfOneFileAreLockedApart) {
    write_file(dir / "USERS.BBS", std::string(3 * 158, 'u'));
    FileHandle first_open = open_binary("USERS.BBS", "rb+");
    FileHandle second_open = open_binary("USERS.BBS", "rb+");
    ASSERT_TRUE(first_open && second_open);
    OpenFile* one = first_open.get();
    OpenFile* two = second_open.get();
    FileLock first;
    FileLock second;
    ASSERT_EQ(lock_file_bytes(one, 158, 158, 0, first), LockResult::held);
    EXPECT_EQ(lock_file_bytes(two, 0, 158, 0, second), LockResult::held) << "the record before";
    second.reset();
    EXPECT_EQ(lock_file_bytes(two, 316, 158, 0, second), LockResult::held) << "the record after";
    second.reset();
    long long waited = elapsed_ms(
        [&] { EXPECT_EQ(lock_file_bytes(two, 200, 10, 200, second), LockResult::busy); });
    EXPECT_GE(waited, 200);
    first.reset();
    EXPECT_EQ(lock_file_bytes(two, 200, 10, 0, second), LockResult::held);
    second.reset();
}

// Another program's lock, taken the classic way, keeps the door out, and its end frees the file.
TEST_F(FileLocks, AnotherProgramsLockKeepsTheDoorOutUntilItEnds) {
    write_file(dir / "files.bbs", "list\r\n");
    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open("files.bbs", O_RDWR);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        bool locked = fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0;
        char byte = locked ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(finish[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    FileLock lock;
    EXPECT_EQ(lock_named_file("files.bbs", 200, lock), LockResult::busy);
    FileHandle file = open_binary("files.bbs", "rb+");
    ASSERT_TRUE(file);
    EXPECT_EQ(lock_file_bytes(file.get(), 0, 1, 0, lock), LockResult::busy);
    file.reset();
    (void)!write(finish[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(lock_named_file("files.bbs", 0, lock), LockResult::held);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) close(fd);
}

}  // namespace
