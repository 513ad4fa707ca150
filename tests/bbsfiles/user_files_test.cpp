#include "bbsfiles/user_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/call_state.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

struct UserFileFixture : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    void SetUp() override {
        reset_call_state();
        std::filesystem::create_directories(board / "ra");
        call.sys_path = "RA\\";  // found whatever its case on disk
    }
    std::vector<UserCounters> scan() {
        std::vector<UserCounters> seen;
        EXPECT_EQ(scan_user_counters([&](const UserCounters& user) { seen.push_back(user); }), 1);
        return seen;
    }
};

TEST_F(UserFileFixture, VisitsEveryWholeRecordInFileOrder) {
    UserFields first;
    first.name = "First";
    first.security = 10;
    first.calls = 1;
    first.uploads = 2;
    first.downloads = 3;
    first.upload_kb = 4;
    first.download_kb = 5;
    first.msgs_posted = 6;
    UserFields second = first;
    second.security = 65535;
    second.calls = 40000;
    BoardBytes bytes = users_bbs({first, second});
    bytes.resize(bytes.size() + user_record_bytes - 1, 0xEE);  // a partial third record
    write_bytes(board / "ra" / "users.bbs", bytes);

    std::vector<UserCounters> seen = scan();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].security, 10);
    EXPECT_EQ(seen[0].calls, 1);
    EXPECT_EQ(seen[0].uploads, 2);
    EXPECT_EQ(seen[0].downloads, 3);
    EXPECT_EQ(seen[0].upload_kb, 4);
    EXPECT_EQ(seen[0].download_kb, 5);
    EXPECT_EQ(seen[0].msgs_posted, 6);
    EXPECT_EQ(seen[1].security, 65535);
    EXPECT_EQ(seen[1].calls, 40000);
}

TEST_F(UserFileFixture, AnEmptyFileHasNoRecordsAndAMissingOneIsReported) {
    write_bytes(board / "ra" / "USERS.BBS", {});
    EXPECT_TRUE(scan().empty());
    std::filesystem::remove(board / "ra" / "USERS.BBS");
    int visits = 0;
    EXPECT_EQ(scan_user_counters([&](const UserCounters&) { ++visits; }), 0);
    EXPECT_EQ(visits, 0);
}

TEST_F(UserFileFixture, ReadsFarPastTheOldSizeLimits) {
    constexpr std::size_t records = 100'000;
    UserFields plain;
    plain.name = "Plain";
    plain.security = 20;
    plain.calls = 3;
    BoardBytes bytes = users_bbs({plain});
    BoardBytes all;
    all.reserve(records * user_record_bytes);
    for (std::size_t i = 0; i < records; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
    UserFields best = plain;
    best.calls = 4321;
    BoardBytes best_bytes = user_record(best);
    std::copy(best_bytes.begin(), best_bytes.end(), all.begin() + (records - 2) * user_record_bytes);
    write_bytes(board / "ra" / "USERS.BBS", all);

    std::size_t count = 0;
    std::uint16_t most_calls = 0;
    std::size_t at_record = 0;
    scan_user_counters([&](const UserCounters& user) {
        if (user.calls > most_calls) {
            most_calls = user.calls;
            at_record = count;
        }
        ++count;
    });
    EXPECT_EQ(count, records);
    EXPECT_EQ(most_calls, 4321);
    EXPECT_EQ(at_record, records - 2);
}

}  // namespace
