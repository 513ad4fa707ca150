// The caller's record is written under a lock on its bytes: another node's door writing the
// same record keeps this one waiting, a neighbouring record does not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "host/file_locks.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

TEST(UserRecordLock, ARecordAnotherDoorHoldsStaysAsItWasAndTheOperatorIsTold) {
    TempDir board;
    ChangeDir in_board{board.path};
    reset_call_state();
    std::filesystem::create_directories(board / "RA");
    call.sys_path = "RA\\";
    UserFields user;
    user.name = "Some User";
    user.uploads = 7;
    const BoardBytes before = users_bbs({user, user, user});
    write_bytes(board / "RA" / "USERS.BBS", before);
    FileHandle users = open_user_file("rb+");
    FileHandle other_door = open_user_file("rb+");
    ASSERT_TRUE(users && other_door);
    FileLock held;
    ASSERT_EQ(lock_file_bytes(other_door.get(), static_cast<std::int64_t>(user_record_bytes),
                              static_cast<std::int64_t>(user_record_bytes), 0, held),
              LockResult::held);
    call.uploads = 1;

    StdoutCapture screen;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(write_user_counters(users.get(), 1), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(lock_patience_ms));
    EXPECT_LT(waited, std::chrono::milliseconds(lock_patience_ms) + std::chrono::seconds(5));
    EXPECT_EQ(read_file(board / "RA" / "USERS.BBS"), Bytes(before.begin(), before.end()));
    EXPECT_NE(screen.text().find("Unable to lock the caller's record in USERS.BBS"),
              std::string::npos)
        << screen.text();

    // The records beside it are free; the record itself once the other door is done.
    EXPECT_EQ(write_user_counters(users.get(), 0), 1);
    EXPECT_EQ(write_user_counters(users.get(), 2), 1);
    held.reset();
    EXPECT_EQ(write_user_counters(users.get(), 1), 1);
    const Bytes after = read_file(board / "RA" / "USERS.BBS");
    for (std::size_t record = 0; record < 3; ++record) {
        EXPECT_EQ(after[record * user_record_bytes + 136], 1) << "record " << record;
    }
}

}  // namespace
