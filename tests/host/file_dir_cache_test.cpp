#include "host/file_dir_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/dos_dir_search.h"
#include "host/file_status.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Stamps older than the second in which a change may hide, so that a listing read now is kept.
void let_directory_settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

// Lets the time pass in which a directory searched before counts as unchanged without a look,
// so that the next search looks at it again, as any search does that long after the last.
void let_look_again() {
    std::this_thread::sleep_for(directory_trusted_for + std::chrono::milliseconds(20));
}

// The names the directory search finds for the pattern.
std::vector<std::string> found_names(std::string_view pattern) {
    std::vector<std::string> names;
    DirSearch search;
    FoundFile found;
    for (bool more = find_first(pattern, search, found); more; more = find_next(search, found))
        names.push_back(found.name);
    return names;
}

struct ForgetListings {
    ForgetListings() { forget_directory_listings(); }
    ~ForgetListings() { forget_directory_listings(); }
};

}  // namespace

// The walk over the areas and the search take the same kept listing of each directory, searched
// in turn; a change shows in both at once, and a miss is told only of a directory that has
// settled.
TEST(DirectoryListings, TheWalkAndTheSearchShareOneListingOfEachDirectory) {
    TempDir temp;
    ChangeDir in_temp(temp.path);
    ForgetListings forget;
    fs::create_directory(temp / "AREA1");
    fs::create_directory(temp / "AREA2");
    write_file(temp / "AREA1" / "GAME.ZIP", "game");
    write_file(temp / "AREA1" / "longfilename.txt", "no DOS name");
    write_file(temp / "AREA2" / "DOC.TXT", "doc");
    let_directory_settle();

    EXPECT_TRUE(directory_may_match("AREA1\\GAME.ZIP"));
    EXPECT_FALSE(directory_may_match("AREA1\\NONE.ZIP"));
    EXPECT_TRUE(directory_may_match("AREA1\\LONGFILE.TXT")) << "every entry's base counts";
    EXPECT_EQ(found_names("AREA1\\*.*"), std::vector<std::string>{"GAME.ZIP"});
    EXPECT_EQ(found_names("AREA2\\*.*"), std::vector<std::string>{"DOC.TXT"});
    EXPECT_EQ(found_names("AREA1\\G*.*"), std::vector<std::string>{"GAME.ZIP"});
    EXPECT_FALSE(directory_may_match("AREA2\\GAME.ZIP"));

    write_file(temp / "AREA1" / "NEW.ZIP", "new");
    let_look_again();
    EXPECT_TRUE(directory_may_match("AREA1\\NEW.ZIP"));
    EXPECT_EQ(found_names("AREA1\\NEW.ZIP"), std::vector<std::string>{"NEW.ZIP"});
    fs::remove(temp / "AREA1" / "GAME.ZIP");
    let_look_again();
    EXPECT_TRUE(directory_may_match("AREA1\\GAME.ZIP")) << "a fresh change cannot tell a miss";
    EXPECT_TRUE(found_names("AREA1\\GAME.ZIP").empty());
    let_directory_settle();
    EXPECT_FALSE(directory_may_match("AREA1\\GAME.ZIP"));
    EXPECT_EQ(found_names("AREA1\\*.*"), std::vector<std::string>{"NEW.ZIP"});
}

// A listing forgotten (as the door forgets an area it changed itself) is read again at the next
// search, however soon after the last look at the directory.
TEST(DirectoryListings, AForgottenListingIsReadAgainAtOnce) {
    TempDir temp;
    ChangeDir in_temp(temp.path);
    ForgetListings forget;
    fs::create_directory(temp / "AREA");
    write_file(temp / "AREA" / "DOC.TXT", "doc");
    let_directory_settle();
    EXPECT_EQ(found_names("AREA\\*.*"), std::vector<std::string>{"DOC.TXT"});
    EXPECT_FALSE(directory_may_match("AREA\\GAME.ZIP"));

    write_file(temp / "AREA" / "GAME.ZIP", "game");
    forget_directory_listing("AREA\\");
    EXPECT_TRUE(directory_may_match("AREA\\GAME.ZIP"));
    EXPECT_EQ(found_names("AREA\\*.*"), (std::vector<std::string>{"DOC.TXT", "GAME.ZIP"}));
}

// A copy is kept only when nothing changed over the read and its stamps lie a second or more
// before the read began.
TEST(CopyMayBeKept, OnlyOfAnUnchangedFileWhoseStampsHaveSettled) {
    const timespec read_started{1'000'000, 0};
    FileIdentity settled;
    settled.size = 10;
    settled.modified = {999'998, 0};
    settled.changed = {999'998, 500'000'000};
    FileIdentity grown = settled;
    grown.size = 11;
    FileIdentity touched = settled;
    touched.modified = {999'999, 100};
    FileIdentity renamed_over = settled;
    renamed_over.inode = 7;
    FileIdentity status_changed = settled;
    status_changed.changed = {999'999, 1};
    struct Case {
        const char* what;
        FileIdentity before;
        FileIdentity after;
        bool kept;
    };
    const Case cases[] = {
        {"unchanged and settled", settled, settled, true},
        {"grew over the read", settled, grown, false},
        {"another file under the name", settled, renamed_over, false},
        {"written within the second before", touched, touched, false},
        {"its status changed within the second before", status_changed, status_changed, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy_may_be_kept(c.before, c.after, read_started), c.kept) << c.what;
    }
}

// An area is found by its path as written while it is there so; an area whose case differs on
// disk is looked up, until a directory of exactly the written spelling appears beside it, which
// the look-up of the name would then take too.
TEST(DirectoryListings, FindTheAreaAsTheLookUpOfItsPathWould) {
    TempDir temp;
    ChangeDir in_temp(temp.path);
    ForgetListings forget;
    fs::create_directory(temp / "area1");
    write_file(temp / "area1" / "GAME.ZIP", "game");
    let_directory_settle();

    EXPECT_EQ(found_names("AREA1\\*.*"), std::vector<std::string>{"GAME.ZIP"});
    EXPECT_TRUE(directory_may_match("AREA1\\GAME.ZIP"));
    EXPECT_FALSE(directory_may_match("AREA1\\DOC.TXT"));

    fs::create_directory(temp / "AREA1");
    write_file(temp / "AREA1" / "DOC.TXT", "doc");
    EXPECT_EQ(found_names("AREA1\\*.*"), std::vector<std::string>{"DOC.TXT"});
    EXPECT_EQ(found_names("area1\\*.*"), std::vector<std::string>{"GAME.ZIP"});
    let_directory_settle();
    EXPECT_TRUE(directory_may_match("AREA1\\DOC.TXT"));
    EXPECT_FALSE(directory_may_match("AREA1\\GAME.ZIP"));
}
