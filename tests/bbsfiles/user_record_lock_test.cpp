// The caller's record is locked while a refusal reads its counters again and writes them back:
// another node's door holding the same record keeps this one waiting, a neighbouring record
// does not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "host/file_locks.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

TEST(UserRecordLock, ARecordAnotherDoorHoldsIsNotHadUntilThatDoorLetsItGo) {
    TempDir board;
    ChangeDir in_board{board.path};
    reset_call_state();
    std::filesystem::create_directories(board / "RA");
    call.sys_path = "RA\\";
    UserFields user;
    user.name = "Some User";
    write_bytes(board / "RA" / "USERS.BBS", users_bbs({user, user, user}));
    FileHandle users = open_user_file("rb+");
    FileHandle other_door = open_user_file("rb+");
    ASSERT_TRUE(users && other_door);
    FileLock held;
    ASSERT_EQ(lock_file_bytes(other_door.get(), static_cast<std::int64_t>(user_record_bytes),
                              static_cast<std::int64_t>(user_record_bytes), 0, held),
              LockResult::held);

    FileLock lock;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock_user_record(users.get(), 1, lock), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(lock_patience_ms));
    EXPECT_LT(waited, std::chrono::milliseconds(lock_patience_ms) + std::chrono::seconds(5));
    EXPECT_FALSE(lock);

    // The records beside it are free; the record itself once the other door is done, and then
    // the other door waits in its turn.
    FileLock before;
    FileLock after;
    EXPECT_EQ(lock_user_record(users.get(), 0, before), 1);
    EXPECT_EQ(lock_user_record(users.get(), 2, after), 1);
    held.reset();
    EXPECT_EQ(lock_user_record(users.get(), 1, lock), 1);
    FileLock other;
    EXPECT_EQ(lock_file_bytes(other_door.get(), static_cast<std::int64_t>(user_record_bytes), 1, 0,
                              other),
              LockResult::busy);
    lock.reset();
    EXPECT_EQ(lock_file_bytes(other_door.get(), static_cast<std::int64_t>(user_record_bytes), 1, 0,
                              other),
              LockResult::held);
}

}  // namespace
