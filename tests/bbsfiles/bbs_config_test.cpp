#include "bbsfiles/bbs_config.h"

#include <gtest/gtest.h>

#include "bbsfiles/pstring.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/file_binary.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace {

struct ConfigFixture : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    void SetUp() override { reset_call_state(); }
    void write_config(const BoardConfig& config) {
        write_bytes(board / "CONFIG.RA", config_ra(config));
    }
};

TEST_F(ConfigFixture, ReadsTheBoardsPathsNamesTimeoutAndStyle) {
    BoardConfig config;
    config.sys_path = "C:\\RA";
    config.sysop_name = "Ada Sysop";
    config.log_path = "C:\\RA\\RA.LOG";
    config.idle_timeout = -2;
    config.log_style = 1;
    write_config(config);
    read_config();
    EXPECT_EQ(call.sys_path, "C:\\RA\\");
    EXPECT_EQ(call.sysop_name, "Ada Sysop");
    EXPECT_EQ(call.log_path, "C:\\RA\\RA.LOG");
    EXPECT_EQ(call.idle_timeout, -2);
    EXPECT_EQ(call.log_style, 1);
}

TEST_F(ConfigFixture, CompletesTheSystemDirectoryOnlyWhenItLacksASeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\RA\\", "C:\\RA\\"}, {"C:\\RA", "C:\\RA\\"}, {"", "\\"}, {"/srv/ra/", "/srv/ra/"}};
    for (auto [stored, expected] : cases) {
        BoardConfig config;
        config.sys_path = stored;
        config.log_style = 2;  // only 1 selects the second style
        write_config(config);
        read_config();
        EXPECT_EQ(call.sys_path, expected);
        EXPECT_EQ(call.log_style, 0);
    }
}

TEST_F(ConfigFixture, FindsTheFileWhateverItsCaseOnDisk) {
    BoardConfig config;
    config.sysop_name = "Lower Case";
    write_bytes(board / "config.ra", config_ra(config));
    read_config();
    EXPECT_EQ(call.sysop_name, "Lower Case");
}

TEST_F(ConfigFixture, AMissingOrShortConfigurationEndsTheDoorWithItsMessage) {
    for (bool present : {false, true}) {
        if (present) {
            BoardBytes bytes = config_ra(BoardConfig{});
            bytes.resize(config_ra_least_bytes - 1);
            write_bytes(board / "CONFIG.RA", bytes);
        }
        StdoutCapture screen;
        EXPECT_THROW(read_config(), FatalEnd);
        EXPECT_EQ(screen.text(), "\nUnable to read CONFIG.RA\n\n");
    }
}

// A file of just the fields read still serves; a string whose length byte counts past its
// field is cut where the next field begins.
TEST_F(ConfigFixture, TheLeastFileServesAndAStringCountingPastItsFieldIsCutThere) {
    BoardConfig config;
    config.sys_path = "C:\\RA\\";
    config.sysop_name = "Ada Sysop";
    config.log_style = 1;
    BoardBytes bytes = config_ra(config);
    bytes.resize(config_ra_least_bytes);
    bytes[1374] = 255;
    bytes[1410] = 255;
    write_bytes(board / "CONFIG.RA", bytes);
    read_config();
    EXPECT_EQ(call.sysop_name, std::string(bytes.begin() + 1375, bytes.begin() + 1410));
    EXPECT_EQ(call.log_path, std::string(bytes.begin() + 1411, bytes.begin() + 1479));
    EXPECT_EQ(call.sys_path, "C:\\RA\\");
    EXPECT_EQ(call.log_style, 1);
}

struct PstringCase {
    const char* what;
    std::size_t at;
    std::size_t field_bytes;
    std::string_view expected;
};

// The bytes: a 4-byte field whose length byte counts 9, then a field of "ab" cut by the end.
TEST(PstringIn, TakesTheCountedCharactersWithinTheFieldAndTheBytes) {
    const Bytes bytes = {0x09, 'x', 'y', 'z', 0x05, 'a', 'b'};
    const PstringCase cases[] = {
        {"a length past the field", 0, 4, "xyz"},
        {"a field wider than the length", 4, 40, "ab"},
        {"a length past the bytes' end", 4, 6, "ab"},
        {"a field of its length byte only", 0, 1, ""},
        {"a length byte made of a character", 5, 3, "b"},  // "a" counts 97
        {"at the end", 7, 10, ""},
        {"past the end", 20, 10, ""},
    };
    for (const PstringCase& each : cases) {
        EXPECT_EQ(pstring_in(bytes, each.at, each.field_bytes), each.expected) << each.what;
    }
}

}  // namespace
