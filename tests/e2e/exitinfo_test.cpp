// What the door writes into EXITINFO.BBS at the end of the call: the flag bytes of the sets of
// the two transfer flags (set A for a switch not given) and the eight counters from offset 373,
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/temp_dir.h"

namespace {

// Every byte changed, as if the BBS had rewritten the file while the door ran.
Bytes every_byte_changed(const Bytes& bytes) {
    Bytes changed = bytes;
    for (std::uint8_t& byte : changed) byte = static_cast<std::uint8_t>(byte ^ 0xFF);
    return changed;
}

// The offsets that hold the door's values again: the bytes it wrote.
std::vector<std::size_t> bytes_written(const Bytes& read_by_door, const Bytes& after) {
    std::vector<std::size_t> written;
    for (std::size_t at = 0; at < std::min(read_by_door.size(), after.size()); ++at) {
        if (after[at] == read_by_door[at]) written.push_back(at);
    }
    return written;
}

}  // namespace

struct WriteBackCase {
    std::string name;
    std::vector<std::string> args;        // S further left keeps the comparison the job
    std::vector<std::size_t> flag_bytes;  // the flag bytes the door writes back
};

void PrintTo(const WriteBackCase& tested, std::ostream* out) {
    *out << tested.name;
}

class WriteBack : public ::testing::TestWithParam<WriteBackCase> {};

// Once the door has read the caller's record, every byte of the file is changed behind its
// back; after the call exactly the bytes it wrote back hold its values again.
TEST_P(WriteBack, WritesOnlyTheFlagBytesOfBothFlagsSetsAndTheCounters) {
    const WriteBackCase& tested = GetParam();
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->flags = {0x11, 0x22, 0x44, 0x88};
    write_board(board.path, files);
    Bytes read_by_door = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = tested.args});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    write_file(board / "EXITINFO.BBS", every_byte_changed(read_by_door));
    send_local(run, "\x1bOP");
    ASSERT_EQ(wait_exit(run), 0);

    Bytes after = read_file(board / "EXITINFO.BBS");
    EXPECT_EQ(after.size(), read_by_door.size());
    std::vector<std::size_t> expected = tested.flag_bytes;
    for (std::size_t at = exitinfo_counters_at; at < exitinfo_counters_end; ++at)
        expected.push_back(at);
    EXPECT_EQ(bytes_written(read_by_door, after), expected);
}

INSTANTIATE_TEST_SUITE_P(
    ExitInfo, WriteBack,
    ::testing::Values(
        WriteBackCase{"NoFlagSwitch", {"S", "T30"}, {exitinfo_flag_sets_at}},
        WriteBackCase{"BatchFlagOfSetB",
                      {"S", "FB3", "T30"},
                      {exitinfo_flag_sets_at, exitinfo_flag_sets_at + 1}},
        WriteBackCase{"SingleFlagOfSetC",
                      {"S", "xc5", "T30"},
                      {exitinfo_flag_sets_at, exitinfo_flag_sets_at + 2}},
        WriteBackCase{"BothFlags",
                      {"S", "FB3", "XD5", "T30"},
                      {exitinfo_flag_sets_at + 1, exitinfo_flag_sets_at + 3}},
        WriteBackCase{"BothFlagsOfOneSet", {"S", "FA1", "XA2", "T30"}, {exitinfo_flag_sets_at}}),
    [](const ::testing::TestParamInfo<WriteBackCase>& each) { return each.param.name; });

// F3 gives the caller 1000 minutes used and level 0; the rest of the record keeps every byte.
TEST(ExitInfoWriteBack, KeepsEveryOtherByteWhenTheCountersChange) {
    TempDir board;
    BoardFiles files = typical_board();
    files.caller->security = 0x0132;  // both bytes of the word change when it becomes 0
    write_board(board.path, files);
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = {"S", "FB3", "T30"}});
    ASSERT_TRUE(wait_for_local(run, any_key_prompt)) << printable(local_bytes(run));
    send_local(run, "\x1bOR");
    ASSERT_EQ(wait_exit(run), 0);

    Bytes after = read_file(board / "EXITINFO.BBS");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(word_at(after, 373), 0);
    EXPECT_EQ(word_at(after, 387), 1000);
    for (std::size_t at = 0; at < before.size(); ++at) {
        if (at == 373 || at == 374 || at == 387 || at == 388) continue;
        EXPECT_EQ(int{after[at]}, int{before[at]}) << "EXITINFO.BBS byte " << at;
    }
}
