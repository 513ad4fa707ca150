#include "bbsfiles/file_areas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/file_dir_cache.h"
#include "host/file_snapshot.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace fs = std::filesystem;

namespace {

struct FileAreasFixture : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    void SetUp() override {
        reset_call_state();
        forget_kept_listings();
        forget_file_snapshots();
    }
    void TearDown() override {
        forget_kept_listings();
        forget_file_snapshots();
    }
    void write_areas(const std::vector<FileAreaFields>& areas) {
        write_bytes(board / "FILES.RA", files_ra(areas));
    }
};

struct AreaCase {
    const char* area_dir;
    const char* list_dir;
    std::uint16_t area_level;
    std::uint16_t caller_level;
    int reachable;
    const char* expected_dir;
    const char* expected_list;
};

TEST_F(FileAreasFixture, CompletesOnlyTheAreasTheCallerMayReach) {
    const AreaCase cases[] = {
        {"C:\\FILES", "", 50, 50, 1, "C:\\FILES\\", "C:\\FILES\\files.bbs"},
        {"C:\\FILES\\", "", 0, 0, 1, "C:\\FILES\\", "C:\\FILES\\files.bbs"},
        {"C:\\FILES", "D:\\LISTS", 10, 50, 1, "C:\\FILES\\", "D:\\LISTS\\files.bbs"},
        {"C:\\FILES", "D:\\LISTS\\", 10, 50, 1, "C:\\FILES\\", "D:\\LISTS\\files.bbs"},
        {"/srv/files/", "", 10, 50, 1, "/srv/files/", "/srv/files/files.bbs"},
        {"C:\\FILES", "D:\\LISTS", 51, 50, 0, "C:\\FILES", "D:\\LISTS"},
        {"C:\\FILES", "", 1, 0, 0, "C:\\FILES", ""},
        {"", "D:\\LISTS", 0, 100, 0, "", "D:\\LISTS"},
    };
    for (const AreaCase& each : cases) {
        SCOPED_TRACE(each.area_dir + std::string(" level ") + std::to_string(each.area_level));
        write_areas({{"C:\\OTHER", "", 0}, {each.area_dir, each.list_dir, each.area_level}});
        call.security = each.caller_level;
        EXPECT_EQ(read_file_area(1), each.reachable);
        EXPECT_EQ(call.area_dir, each.expected_dir);
        EXPECT_EQ(call.list_path, each.expected_list);
    }
}

TEST_F(FileAreasFixture, RecordsPastTheEndOfTheFileAreNotInUse) {
    std::vector<FileAreaFields> areas;
    for (std::size_t n = 0; n < 12; ++n) areas.push_back({"C:\\AREA" + std::to_string(n), "", 0});
    write_areas(areas);
    call.security = 100;
    EXPECT_EQ(read_file_area(11), 1);
    EXPECT_EQ(call.area_dir, "C:\\AREA11\\");
    for (std::int16_t n : {std::int16_t{12}, std::int16_t{100}, std::int16_t{199}}) {
        EXPECT_EQ(read_file_area(n), 0);
        EXPECT_EQ(call.area_dir, "");
        EXPECT_EQ(call.list_path, "");
    }
}

TEST_F(FileAreasFixture, ReadsNoRecordBeyondTheTwoHundredth) {
    std::vector<FileAreaFields> areas(201, FileAreaFields{"", "", 0});
    areas[200] = {"C:\\UPLOAD\\", "", 0};
    write_areas(areas);
    EXPECT_EQ(find_area_by_dir("C:\\UPLOAD\\"), 0);
    EXPECT_EQ(call.area_dir, "");  // record 199 stays in hand
}

// The first record of the directory wins whatever its level, the directory compared without
// regard to case once its final separator is added and "." and ".." are resolved on both sides;
// the area comes completed as for a caller who may reach it.
TEST_F(FileAreasFixture, FindsTheFirstAreaOfADirectoryWhateverItsLevelOrSpelling) {
    write_areas({{"C:\\FILES", "", 0},
                 {"", "C:\\NOWHERE", 0},
                 {"c:\\upload", "C:\\LISTS", 10},
                 {"C:\\UPLOAD", "", 10},
                 {"C:\\PRIVATE", "D:\\LISTS", 90},
                 {"C:\\SECRET\\.\\OLD\\..", "", 100},
                 {"/srv/files", "", 100}});
    struct Case {
        const char* dir;
        std::uint16_t caller_level;
        int found;
        const char* area_dir;
        const char* list_path;
    };
    const Case cases[] = {
        {"C:\\UPLOAD\\", 10, 1, "c:\\upload\\", "C:\\LISTS\\files.bbs"},
        {"C:\\UPLOAD\\", 0, 1, "c:\\upload\\", "C:\\LISTS\\files.bbs"},  // after F3
        {"c:\\private\\", 50, 1, "C:\\PRIVATE\\", "D:\\LISTS\\files.bbs"},
        {"C:\\FILES\\..\\PRIVATE\\", 50, 1, "C:\\PRIVATE\\", "D:\\LISTS\\files.bbs"},
        {"C:\\PRIVATE\\.\\", 50, 1, "C:\\PRIVATE\\", "D:\\LISTS\\files.bbs"},
        {"C:\\SECRET\\", 50, 1, "C:\\SECRET\\.\\OLD\\..\\", "C:\\SECRET\\.\\OLD\\..\\files.bbs"},
        {"/srv/files/", 0, 1, "/srv/files\\", "/srv/files\\files.bbs"},
        {"C:\\FILES\\", 0, 1, "C:\\FILES\\", "C:\\FILES\\files.bbs"},
        {"C:\\OTHER\\", 100, 0, nullptr, nullptr},
        {"C:\\", 100, 0, nullptr, nullptr},
        {"", 100, 0, nullptr, nullptr},  // the record without a directory is not in use
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.dir);
        call.security = each.caller_level;
        EXPECT_EQ(find_area_by_dir(each.dir), each.found);
        if (each.found == 1) {
            EXPECT_EQ(call.area_dir, each.area_dir);
            EXPECT_EQ(call.list_path, each.list_path);
        }
    }
}

TEST_F(FileAreasFixture, AMissingFileOfAreasEndsTheDoorWithItsMessage) {
    StdoutCapture screen;
    EXPECT_THROW(read_file_area(0), FatalEnd);
    EXPECT_EQ(screen.text(), "\nUnable to read FILES.RA\n\n");
}

TEST_F(FileAreasFixture, AFileOfAreasThatChangedIsReadAgain) {
    write_areas({{"C:\\FIRST", "", 0}});
    // Old enough to be kept: its stamps lie more than the racy margin in the past.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(read_file_area(0), 1);
    EXPECT_EQ(read_file_area(0), 1);
    EXPECT_EQ(call.area_dir, "C:\\FIRST\\");
    write_areas({{"C:\\NEXT", "", 0}});
    EXPECT_EQ(read_file_area(0), 1);
    EXPECT_EQ(call.area_dir, "C:\\NEXT\\");
    fs::remove(board / "FILES.RA");
    StdoutCapture screen;
    EXPECT_THROW(read_file_area(0), FatalEnd);
}

// A pass over the areas looks at the disk at its first record only, however long it takes: a
// file replaced in the middle of a pass is seen from the next pass on.
TEST_F(FileAreasFixture, APassSeesTheFileAsItWasAtItsFirstRecord) {
    write_areas({{"C:\\FIRST0", "", 0}, {"C:\\FIRST1", "", 0}});
    // Old enough to be kept: its stamps lie more than the racy margin in the past.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(read_file_area(0), 1);
    EXPECT_EQ(call.area_dir, "C:\\FIRST0\\");
    write_areas({{"C:\\NEXT0", "", 0}, {"C:\\NEXT1", "", 0}});
    // However long the pass takes: searching an area's directory may take seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(read_file_area(1), 1);
    EXPECT_EQ(call.area_dir, "C:\\FIRST1\\");
    EXPECT_EQ(read_file_area(0), 1);
    EXPECT_EQ(call.area_dir, "C:\\NEXT0\\");
    EXPECT_EQ(read_file_area(1), 1);
    EXPECT_EQ(call.area_dir, "C:\\NEXT1\\");
}

TEST(FileKb, CountsEveryStartedKbButAtLeastOne) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 1}, {1024, 1}, {1500, 1}, {2047, 1}, {2048, 2}, {1048576, 1024}, {2147483647, 2097151}};
    for (auto [bytes, kb] : cases) EXPECT_EQ(file_kb(bytes), kb) << bytes;
}

TEST_F(FileAreasFixture, ASearchFillsFindDataAndAMissLeavesIt) {
    fs::create_directory(board / "AREA");
    write_file(board / "AREA" / "Foo.zip", std::string(3000, 'x'));
    write_file(board / "AREA" / "FOO", std::string(10, 'x'));
    DirSearch search;
    ASSERT_EQ(find_first_file("AREA\\FOO.*", search), 1);
    EXPECT_EQ(call.find_data.name, "FOO");
    EXPECT_EQ(call.find_data.size, 10);
    ASSERT_EQ(find_next_file(search), 1);
    EXPECT_EQ(call.find_data.name, "Foo.zip");
    EXPECT_EQ(call.find_data.size, 3000);
    EXPECT_EQ(find_next_file(search), 0);
    EXPECT_EQ(find_first_file("AREA\\BAR.*", search), 0);
    EXPECT_EQ(call.find_data.name, "Foo.zip");
}

TEST_F(FileAreasFixture, AKeptDirectoryShowsFilesAddedAndRemovedSinceItWasRead) {
    fs::create_directory(board / "AREA");
    write_file(board / "AREA" / "OLD.ZIP", "old");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    DirSearch search;
    EXPECT_EQ(find_first_file("AREA\\NEW.*", search), 0);  // the listing is kept from here on
    EXPECT_EQ(find_first_file("AREA\\OLD.ZIP", search), 1);
    write_file(board / "AREA" / "new.arc", "new");
    // Another program's change is seen once the directory is looked at again.
    std::this_thread::sleep_for(directory_trusted_for + std::chrono::milliseconds(20));
    EXPECT_EQ(find_first_file("AREA\\NEW.*", search), 1);
    EXPECT_EQ(call.find_data.name, "new.arc");
    fs::remove(board / "AREA" / "OLD.ZIP");
    std::this_thread::sleep_for(directory_trusted_for + std::chrono::milliseconds(20));
    EXPECT_EQ(find_first_file("AREA\\OLD.ZIP", search), 0);
}

}  // namespace
