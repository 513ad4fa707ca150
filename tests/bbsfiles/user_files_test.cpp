/*
 * Builds USERS.BBS files in a temporary board directory and checks how they are scanned, searched
 * and updated. A scan hands the counters of each whole record to a visitor, while a search by name
 * in an open file gives a zero-based record index, the same kind of index that reading and writing
 * one record's counters take. Names and counters pass through the global call state, which is
 * reset before each test, and its sys_path must be set before a user file is opened or scanned.
 * Some files are cut or patched after they are built, to show what happens at a record's edges.
 */
#include "bbsfiles/user_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/call_state.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

struct UserFileFixture : ::testing::Test {
    // Must stay declared before in_board, whose initializer uses board.path; members are built in
    // order of declaration and destroyed in reverse.
    TempDir board;
    ChangeDir in_board{board.path};
    void SetUp() override {
        reset_call_state();
        std::filesystem::create_directories(board / "ra");
        call.sys_path = "RA\\";  // found whatever its case on disk
    }
    // Expects the scan to report success, so it serves only tests whose file exists; an empty file
    // counts as a success with no visits.
    std::vector<UserCounters> scan() {
        std::vector<UserCounters> seen;
        EXPECT_EQ(scan_user_counters([&](const UserCounters& user) { seen.push_back(user); }), 1);
        return seen;
    }
};

TEST_F(UserFileFixture, VisitsEveryWholeRecordInFileOrder) {
    UserFields first;
    first.name = "First";
    // The counters differ from one another, so a value read from the wrong offset shows up as a
    // mismatch.
    first.security = 10;
    first.calls = 1;
    first.uploads = 2;
    first.downloads = 3;
    first.upload_kb = 4;
    first.download_kb = 5;
    first.msgs_posted = 6;
    UserFields second = first;
    // 65535 and 40000 do not fit a signed 16-bit word and would come back negative if the fields
    // were read as signed.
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
    // Called directly because scan() expects a result of 1; a missing file gives 0 and the visitor
    // is not called.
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
    // Overwrites the record at index 99,998, the last but one, so the scan has to get almost to
    // the end to meet the highest count.
    std::copy(best_bytes.begin(), best_bytes.end(),
              all.begin() + (records - 2) * user_record_bytes);
    write_bytes(board / "ra" / "USERS.BBS", all);

    std::size_t count = 0;
    std::uint16_t most_calls = 0;
    std::size_t at_record = 0;
    scan_user_counters([&](const UserCounters& user) {
        // The comparison is strict, so of equal counts the first stays. The index is taken before
        // count goes up, which keeps it zero-based.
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

// Every record once, in order, across the ends of the file's blocks: the record's own index,
// stored in its counters, comes back at the place of each visit.
TEST_F(UserFileFixture, HandsOutEachRecordOnceInOrderAcrossBlocks) {
    // Enough records to fill three blocks, and 77 more, so that the scan passes several block
    // ends.
    constexpr std::size_t records = 3 * user_block_bytes / user_record_bytes + 77;
    BoardBytes all;
    all.reserve(records * user_record_bytes);
    for (std::size_t i = 0; i < records; ++i) {
        UserFields user;
        user.name = "U" + std::to_string(i);
        // The index is split over two 16-bit counters: 70000 would be stored as 4464 in calls and
        // 1 in msgs_posted, and the visitor joins them again as 4464 + 65536.
        user.calls = static_cast<std::uint16_t>(i & 0xFFFF);
        user.msgs_posted = static_cast<std::uint16_t>(i >> 16);
        BoardBytes record = user_record(user);
        all.insert(all.end(), record.begin(), record.end());
    }
    all.resize(all.size() + 100, 0x55);  // a partial record after the last
    write_bytes(board / "ra" / "USERS.BBS", all);

    std::size_t visits = 0;
    std::size_t out_of_place = 0;
    scan_user_counters([&](const UserCounters& user) {
        const std::size_t index = user.calls | (std::size_t{user.msgs_posted} << 16);
        // Misplaced records are counted rather than expected one by one, so a single skipped
        // record does not bring a failure message for each one after it.
        if (index != visits) ++out_of_place;
        ++visits;
    });
    EXPECT_EQ(visits, records);
    EXPECT_EQ(out_of_place, 0u);
}

// A user file of the given names, with an index in each record's calls counter.
BoardBytes users_named(const std::vector<std::string>& names) {
    std::vector<UserFields> users;
    for (std::size_t i = 0; i < names.size(); ++i) {
        UserFields user;
        user.name = names[i];
        user.calls = static_cast<std::uint16_t>(i);
        users.push_back(user);
    }
    return users_bbs(users);
}

// found is the zero-based record index, or empty when no record matches; spelled is compared only
// when there is a match.
struct FindCase {
    const char* what;
    std::vector<std::string> names;  // the user file's records
    std::string wanted;
    std::optional<std::int64_t> found;
    std::string spelled;  // user_name after a match
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of FindCase.
void PrintTo(const FindCase& tested, std::ostream* out) {
    *out << tested.what;
}

// UserFileFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FindUserRecord : public UserFileFixture, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindUserRecord, FindsTheFirstRecordOfTheWholeNameWithoutRegardToCase) {
    const FindCase& tested = GetParam();
    write_bytes(board / "ra" / "USERS.BBS", users_named(tested.names));
    FileHandle users = open_user_file("rb+");
    ASSERT_TRUE(users);
    // A marker that a failed search must leave in place; a match replaces it with the name as the
    // record spells it, not as it was asked for.
    call.user_name = "before";
    EXPECT_EQ(find_user_record(users.get(), tested.wanted), tested.found);
    EXPECT_EQ(call.user_name, tested.found ? tested.spelled : "before");
}

// The what text becomes part of the test's name, so it must be unique here and hold only letters
// and digits. In OnlyLettersFold the bytes D6 and F6 count as different characters, so the search
// passes over record 0 and matches record 1, where only the ASCII letters differ in case.
INSTANTIATE_TEST_SUITE_P(
    Names, FindUserRecord,
    ::testing::Values(
        FindCase{"OtherCase", {"Sysop", "JOHN SMITH", "Jane Peer"}, "john smith", 1, "JOHN SMITH"},
        FindCase{"FirstOfTwins", {"Ann Lee", "ann lee", "ANN LEE"}, "Ann Lee", 0, "Ann Lee"},
        FindCase{
            "SecondOfTwinsSpelledItsWay", {"Bob", "ann lee", "ANN LEE"}, "ANN LEE", 1, "ann lee"},
        FindCase{"WantedIsOnlyTheStart", {"JOHN SMITH"}, "JOHN", std::nullopt, ""},
        FindCase{"StoredIsOnlyTheStart", {"John Smith"}, "John Smithers", std::nullopt, ""},
        FindCase{"OnlyLettersFold", {"J\xD6RG", "J\xF6RG"}, "j\xF6rg", 1, "J\xF6RG"},
        FindCase{"EmptyFile", {}, "Anyone", std::nullopt, ""},
        FindCase{"Last", {"A", "B", "C", "Zed Last"}, "zed last", 3, "Zed Last"}),
    [](const ::testing::TestParamInfo<FindCase>& each) { return std::string(each.param.what); });

// A name in the record that the file's end cuts short is no record, and neither is its name.
TEST_F(UserFileFixture, APartialLastRecordIsNotFound) {
    BoardBytes bytes = users_named({"First", "Cut Short"});
    // The 40 bytes left of the second record still hold its length byte and the whole 35-character
    // name field, so the name could be read; it is the missing rest of the record that rules it
    // out.
    bytes.resize(user_record_bytes + 40);
    write_bytes(board / "ra" / "USERS.BBS", bytes);
    FileHandle users = open_user_file("rb+");
    ASSERT_TRUE(users);
    EXPECT_EQ(find_user_record(users.get(), "Cut Short"), std::nullopt);
    // The failed search before this one ran through the file, so a search must not depend on where
    // the last one left the file position.
    EXPECT_EQ(find_user_record(users.get(), "first"), 0);
}

// A length byte that counts past the name's field: the record's name is the field's 35
// characters, and nothing of the record's other fields or of the next record is part of it.
TEST_F(UserFileFixture, ANameCountingPastItsFieldIsReadWithinIt) {
    BoardBytes bytes = users_named({"Ann Lee", "Next Record"});
    // The first byte of a record is the length of its name. With 255 there, the name is no longer
    // the seven characters of "Ann Lee" but the full field, those seven and the 28 bytes after
    // them.
    bytes[0] = 255;
    write_bytes(board / "ra" / "USERS.BBS", bytes);
    const std::string field(bytes.begin() + 1, bytes.begin() + 36);
    // All 255 bytes that the length byte claims; a search that trusted the count would match this.
    const std::string to_the_next_record(bytes.begin() + 1, bytes.begin() + 256);
    FileHandle users = open_user_file("rb+");
    ASSERT_TRUE(users);
    call.user_name = "before";
    EXPECT_EQ(find_user_record(users.get(), "Ann Lee"), std::nullopt);
    EXPECT_EQ(find_user_record(users.get(), to_the_next_record), std::nullopt);
    EXPECT_EQ(find_user_record(users.get(), std::string(bytes.begin() + 1, bytes.begin() + 158)),
              std::nullopt);
    EXPECT_EQ(call.user_name, "before");
    EXPECT_EQ(find_user_record(users.get(), field), 0);
    EXPECT_EQ(call.user_name, field);
    // The bad length byte does not throw off the records after it.
    EXPECT_EQ(find_user_record(users.get(), "next record"), 1);
}

// Records where a block of the file ends: before it, across it and after it, and the last one.
TEST_F(UserFileFixture, FindsRecordsAtEveryPlaceOfALargeFile) {
    constexpr std::size_t records = 2 * user_block_bytes / user_record_bytes + 500;
    const std::size_t across =
        user_block_bytes / user_record_bytes;  // crosses the first block's end
    std::vector<std::string> names(records, "Someone Else");
    // Each wanted name carries its own index, so a match reported at the wrong place cannot pass
    // for the right one.
    for (std::size_t at : {std::size_t{0}, across - 1, across, across + 1, records - 1})
        names[at] = "Wanted " + std::to_string(at);
    write_bytes(board / "ra" / "USERS.BBS", users_named(names));
    FileHandle users = open_user_file("rb+");
    ASSERT_TRUE(users);
    for (std::size_t at : {std::size_t{0}, across - 1, across, across + 1, records - 1}) {
        EXPECT_EQ(find_user_record(users.get(), "WANTED " + std::to_string(at)),
                  static_cast<std::int64_t>(at));
        EXPECT_EQ(call.user_name, "Wanted " + std::to_string(at));
    }
}

// The seven words come from the record asked for, the five words go back into it alone.
TEST_F(UserFileFixture, ReadsAndWritesTheCountersOfOneRecordOnly) {
    UserFields other;
    other.name = "Other";
    other.security = 10;
    other.uploads = 1;
    UserFields mine;
    mine.name = "Mine";
    // Set in the file so that the check for 0 below proves the read leaves msgs_posted alone; with
    // 0 here it would prove nothing.
    mine.msgs_posted = 9;
    mine.security = 50;
    mine.calls = 70;
    mine.uploads = 5;
    mine.downloads = 20;
    mine.upload_kb = 300;
    mine.download_kb = 1500;
    mine.today_kb = 120;
    mine.minutes_used = 33;
    const BoardBytes before = users_bbs({other, mine, other});
    write_bytes(board / "ra" / "USERS.BBS", before);
    FileHandle users = open_user_file("rb+");
    ASSERT_TRUE(users);

    ASSERT_EQ(read_user_counters(users.get(), 1), 1);
    EXPECT_EQ(call.security, 50);
    EXPECT_EQ(call.calls, 70);
    EXPECT_EQ(call.uploads, 5);
    EXPECT_EQ(call.downloads, 20);
    EXPECT_EQ(call.upload_kb, 300);
    EXPECT_EQ(call.download_kb, 1500);
    EXPECT_EQ(call.today_kb, 120);
    EXPECT_EQ(call.msgs_posted, 0) << "messages posted are not the after-call check's";

    // Security and calls are cleared in memory only. They are not among the words written back, so
    // the record must keep 50 and 70 on disk.
    call.security = 0;
    call.calls = 0;
    call.uploads = 0x0102;
    call.downloads = 0x0304;
    call.upload_kb = 0x0506;
    call.download_kb = 0x0708;
    call.today_kb = 0x090A;
    ASSERT_EQ(write_user_counters(users.get(), 1), 1);
    // Flushed already: another reader sees the words while the file is still open.
    const Bytes after = read_file(board / "ra" / "USERS.BBS");
    ASSERT_EQ(after.size(), before.size());
    const std::size_t record = user_record_bytes;
    // The five words in file order, low byte first: uploads 0x0102 is stored as 02 01.
    const Bytes expected = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A, 0x09};
    for (std::size_t at = 0; at < after.size(); ++at) {
        // The five words take bytes 136 to 145 of the record. Every other byte of the file, the
        // neighbouring records and minutes_used included, must be as before.
        if (at >= record + 136 && at < record + 146) {
            EXPECT_EQ(after[at], expected[at - record - 136]) << "at " << at;
        } else {
            EXPECT_EQ(after[at], before[at]) << "at " << at;
        }
    }
}

// A record that is gone, or cut short since the search, is neither read nor written, and the
// file is never extended.
TEST_F(UserFileFixture, NeverReadsOrWritesARecordThatIsNotWhole) {
    UserFields user;
    user.name = "Only";
    user.security = 20;
    BoardBytes bytes = users_bbs({user, user});
    // Cuts record 1 after 140 bytes, in the middle of the five words: those at 136 and 138 are
    // still there, the three after them are gone. A write that went ahead would lengthen the file.
    bytes.resize(user_record_bytes + 140);
    write_bytes(board / "ra" / "USERS.BBS", bytes);
    FileHandle users = open_user_file("rb+");
    ASSERT_TRUE(users);
    call.uploads = 7;
    // Record 1 is cut short, record 2 starts past the end of the file, and -1 is no index at all.
    for (std::int64_t record : {std::int64_t{1}, std::int64_t{2}, std::int64_t{-1}}) {
        call.security = 99;
        EXPECT_EQ(read_user_counters(users.get(), record), 0) << record;
        EXPECT_EQ(call.security, 99);
        EXPECT_EQ(write_user_counters(users.get(), record), 0) << record;
    }
    // Compares length as well as content, so both a stray write and an extended file would show.
    EXPECT_EQ(read_file(board / "ra" / "USERS.BBS"), bytes);
}

}  // namespace
