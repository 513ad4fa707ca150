/*
 * Checks the DOS-style directory search, from pattern matching and name checking to whole searches
 * over real files. The two name functions are driven by tables. The search tests build a temporary
 * tree, in many cases make it the current directory, and compare the names and sizes found with an
 * expected list, so order counts too. Drive patterns work through a link called "C:" in the
 * current directory. The last test also depends on time, since a directory already searched counts
 * as unchanged for a short while.
 */
#include "host/dos_dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_dir_cache.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Found = std::vector<std::pair<std::string, std::int32_t>>;

// Runs one search to its end: find_first fills the state in search and the first result, and
// find_next goes on from that state. A find_first that fails gives an empty list, so a missing
// directory and a pattern without matches look the same here.
Found search_all(std::string_view pattern) {
    Found found;
    DirSearch search;
    FoundFile file;
    for (bool more = find_first(pattern, search, file); more; more = find_next(search, file)) {
        found.emplace_back(file.name, file.size);
    }
    return found;
}

// Keeps the order and any duplicates, so a name given twice or out of turn still fails a
// comparison.
std::vector<std::string> names_of(const Found& found) {
    std::vector<std::string> names;
    for (const auto& [name, size] : found) names.push_back(name);
    return names;
}

using Names = std::vector<std::string>;

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

struct NameCase {
    const char* name;
    bool is_dos;
};

}  // namespace

TEST(DosNameMatches, FollowsDosWildcardRules) {
    // Name and extension are matched apart: "*" has no extension and so takes README but not
    // GAME.ZIP. What follows a "*" within its part is ignored, so "F*X.ZIP" takes F.ZIP. A "?" may
    // stand for nothing at the end of a part, as "GAM?.ZIP" takes GAM.ZIP, but in "GA?E.ZIP" it
    // uses up the E of GAE.ZIP and the pattern's own E then finds nothing. Pattern parts are cut
    // to eight and three characters, so LONGFILENAME.ZIP takes LONGFILE.ZIP.
    const MatchCase cases[] = {
        {"GAME.ZIP", "GAME.ZIP", true},
        {"game.zip", "GAME.ZIP", true},
        {"GAME.ZIP", "Game.Zip", true},
        {"GAME.ZIP", "GAME.ARJ", false},
        {"GAME.ZIP", "GAMES.ZIP", false},
        {"GAME", "GAME.ZIP", false},
        {"*.*", "GAME.ZIP", true},
        {"*.*", "README", true},
        {"*", "README", true},
        {"*", "GAME.ZIP", false},
        {"*.", "README", true},
        {"FOO.", "FOO", true},
        {"FOO.", "FOO.ZIP", false},
        {"FOO.*", "FOO", true},
        {"FOO.*", "FOO.ZIP", true},
        {"FOO.*", "FOOD.ZIP", false},
        {"F*X.ZIP", "FOO.ZIP", true},
        {"F*X.ZIP", "F.ZIP", true},
        {"F*X.ZIP", "FAX.ARJ", false},
        {"F*.ZIP", "GAME.ZIP", false},
        {"GAM?.ZIP", "GAME.ZIP", true},
        {"GAM?.ZIP", "GAM.ZIP", true},
        {"GAME?.ZIP", "GAME.ZIP", true},
        {"GA?E.ZIP", "GAE.ZIP", false},
        {"?.ZIP", "AB.ZIP", false},
        {"????????.???", "ANYTHING.ZIP", true},
        {"*.Z??", "A.ZIP", true},
        {"*.Z??", "A.Z", true},
        {"*.Z??", "A.ARJ", false},
        {"*.ZI", "A.ZIP", false},
        {"*.*Z", "A.ZIP", true},
        {"LONGFILENAME.ZIP", "LONGFILE.ZIP", true},
        {"GAME.ZIPX", "GAME.ZIP", true},
        {"", "GAME.ZIP", false},
        {".ZIP", "GAME.ZIP", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST(IsDosName, AcceptsOnlyNamesDosCouldHold) {
    // A name has one to eight characters and, after a single dot, an extension of one to three; a
    // dot with nothing after it is refused, although the pattern "FOO." matches FOO. Lower case is
    // accepted, while spaces, control characters and bytes from 0x7f up are not. The literal with
    // \x01 is split in two because a hex escape takes in every hex digit that follows, and B is
    // one.
    const NameCase cases[] = {
        {"GAME.ZIP", true},
        {"README", true},
        {"A", true},
        {"12345678.123", true},
        {"386.doc", true},
        {"BP-TASM3.doc", true},
        {"ASM&DOS1.doc", true},
        {"A_B!.Z~#", true},
        {"{X}$%@'.()^", true},
        {"", false},
        {"123456789.ZIP", false},
        {"GAME.ZIPX", false},
        {"GAME.TAR.GZ", false},
        {"GAME.", false},
        {".ZIP", false},
        {"A B.ZIP", false},
        {"A+B.ZIP", false},
        {"A,B", false},
        {"A;B", false},
        {"A=B", false},
        {"A[B].ZIP", false},
        {"A|B", false},
        {"A\"B", false},
        {"A<B", false},
        {"A>B", false},
        {"A:B", false},
        {"A?B", false},
        {"A*B", false},
        {"A\\B", false},
        {"A/B", false},
        {"A\x01"
         "B",
         false},
        {"A\x1f", false},
        {"A\x7f", false},
        {"\xc3\xa9t\xc3\xa9.ZIP", false},
        {"ZIP.\x80", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(is_dos_name(c.name), c.is_dos) << c.name;
    }
}

// Order goes by the upper-cased name while the result keeps the spelling on disk: alpha.zip comes
// before BETA.ZIP, though plain byte order would put the capitals first.
TEST(FindFirst, FindsOrdinaryFilesOnlyInByteOrderOfTheirUpperCasedNames) {
    TempDir dir;
    write_file(dir / "gamma.zip", "333");
    write_file(dir / "BETA.ZIP", "22");
    write_file(dir / "alpha.zip", "1");
    // This name has nothing before its first dot. Like the nine-letter name, the one with two dots
    // and the one with a space below, it is left out rather than shortened to fit.
    write_file(dir / ".hidden.zip", "h");
    write_file(dir / "readme", "r");
    write_file(dir / "LONGNAME1.ZIP", "l");
    write_file(dir / "a.tar.zip", "t");
    write_file(dir / "A B.ZIP", "s");
    fs::create_directory(dir / "DIR.ZIP");
    // A link to a file counts as that file, with the target's size of 2. The dead link and the
    // link to a directory below must not be found.
    fs::create_symlink("BETA.ZIP", dir / "LINK.ZIP");
    fs::create_symlink("NOWHERE.ZIP", dir / "DEAD.ZIP");
    fs::create_directory_symlink(dir / "DIR.ZIP", dir / "LINKDIR.ZIP");
    // A pipe is neither a directory nor a regular file, so a search that left out directories
    // alone would still give it.
    ASSERT_EQ(mkfifo((dir / "PIPE.ZIP").c_str(), 0600), 0);
    write_file(dir / "RO.ZIP", "four");
    // The contents go in first, because an ordinary user could not write the file once the write
    // permission is gone. A read-only file is still an ordinary one to the search.
    fs::permissions(dir / "RO.ZIP", fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(
        search_all((dir / "*.ZIP").string()),
        (Found{
            {"alpha.zip", 1}, {"BETA.ZIP", 2}, {"gamma.zip", 3}, {"LINK.ZIP", 2}, {"RO.ZIP", 4}}));
    EXPECT_EQ(names_of(search_all((dir / "*.*").string())),
              (Names{"alpha.zip", "BETA.ZIP", "gamma.zip", "LINK.ZIP", "readme", "RO.ZIP"}));
    EXPECT_EQ(names_of(search_all((dir / "*").string())), (Names{"readme"}));
}

TEST(FindFirst, FindsANameWithAndWithoutExtensionForDotStar) {
    TempDir dir;
    write_file(dir / "FOO", "");
    write_file(dir / "foo.zip", "");
    write_file(dir / "FOOD.ZIP", "");
    write_file(dir / "FOO.TXT", "");
    ChangeDir here(dir.path);
    EXPECT_EQ(names_of(search_all("FOO.*")), (Names{"FOO", "FOO.TXT", "foo.zip"}));
    // The X after the star is ignored, so any name in F with the extension ZIP matches. In the
    // order, "." is a lower byte than "D", which puts foo.zip before FOOD.ZIP.
    EXPECT_EQ(names_of(search_all("F*X.ZIP")), (Names{"foo.zip", "FOOD.ZIP"}));
    EXPECT_EQ(names_of(search_all("foo.zip")), (Names{"foo.zip"}));
    EXPECT_TRUE(search_all("BAR.*").empty());
}

TEST(FindFirst, TakesTheDirectoryOfThePatternThroughTheDrive) {
    TempDir board;
    TempDir drive;
    fs::create_directories(drive / "Files" / "games");
    write_file(drive / "Files" / "games" / "doom.zip", "PK");
    // The drive is found as an entry of the current directory, so the link must be in board and
    // board must be current before a "C:" pattern is searched.
    fs::create_directory_symlink(drive.path, board / "C:");
    ChangeDir here(board.path);
    // Files and games are spelled differently on disk, so each directory of the pattern has to be
    // found whatever its case. The result holds the bare name without its path.
    EXPECT_EQ(search_all("C:\\FILES\\GAMES\\*.ZIP"), (Found{{"doom.zip", 2}}));
    EXPECT_EQ(search_all("c:/files/games/DOOM.ZIP"), (Found{{"doom.zip", 2}}));
    EXPECT_TRUE(search_all("C:\\FILES\\NOGAMES\\*.*").empty());
}

// A path that climbs with ".." stays on its drive: the search looks in the drive's own
// directory of that name and never in the host's.
TEST(FindFirst, NeverLeavesTheDriveOfAPatternThatClimbs) {
    TempDir board;
    TempDir drive;
    fs::create_directories(drive / "Files");
    fs::create_directories(drive / "etc");
    write_file(drive / "etc" / "group", "g");
    fs::create_directory_symlink(drive.path, board / "C:");
    ChangeDir here(board.path);
    // Without this file on the host, the empty result below would prove nothing.
    ASSERT_TRUE(fs::exists("/etc/passwd"));
    // The first ".." leads from FILES back to the drive's root and the other three stay there. The
    // drive's own etc holds no passwd, so nothing is found.
    EXPECT_TRUE(search_all("C:\\FILES\\..\\..\\..\\..\\etc\\passwd").empty());
    // The size of 1 shows that this is the drive's group file, written above with a single byte.
    EXPECT_EQ(search_all("C:\\FILES\\..\\..\\..\\..\\etc\\*.*"), (Found{{"group", 1}}));
    // With no separator after the drive the path still starts at the drive's root, so both ".."
    // stay there.
    EXPECT_EQ(search_all("c:..\\..\\ETC\\G*"), (Found{{"group", 1}}));
}

struct TwinsCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;  // name and contents; "/" a directory
    const char* pattern;
    Found found;
};

// Names that differ only in case are one name to DOS: the search gives the one that the
// path lookup of that name takes (for a name typed without wildcards the entry of exactly
// that spelling, else the first in byte order), or none when that one is not an ordinary file.
TEST(FindFirst, FindsOnlyTheTwinThatTheLookUpOfTheNameTakes) {
    // Capitals are lower bytes than small letters, so GAME.ZIP comes before Game.Zip and game.zip.
    // Where the first twin is a directory it hides the file beside it, and the result is empty.
    // The trees need a file system that tells case apart. Twins that are files differ in length,
    // so the size shows which one was taken.
    const TwinsCase cases[] = {
        {"three twins",
         {{"game.zip", "1"}, {"GAME.ZIP", "22"}, {"Game.Zip", "333"}, {"other.zip", "4444"}},
         "*.ZIP",
         {{"GAME.ZIP", 2}, {"other.zip", 4}}},
        {"typed spelling", {{"game.zip", "1"}, {"GAME.ZIP", "22"}}, "game.zip", {{"game.zip", 1}}},
        {"typed other spelling",
         {{"game.zip", "1"}, {"GAME.ZIP", "22"}},
         "GAME.ZIP",
         {{"GAME.ZIP", 2}}},
        {"typed third spelling",
         {{"game.zip", "1"}, {"GAME.ZIP", "22"}},
         "Game.Zip",
         {{"GAME.ZIP", 2}}},
        {"typed with a wildcard",
         {{"game.zip", "1"}, {"GAME.ZIP", "22"}},
         "game.z?p",
         {{"GAME.ZIP", 2}}},
        {"first is a directory", {{"GAME.ZIP", "/"}, {"game.zip", "1"}}, "*.*", {}},
        {"typed spelling beside a directory",
         {{"GAME.ZIP", "/"}, {"game.zip", "1"}},
         "game.zip",
         {{"game.zip", 1}}},
        {"typed directory", {{"GAME.ZIP", "/"}, {"game.zip", "1"}}, "GAME.ZIP", {}},
        {"second is a directory",
         {{"GAME.ZIP", "22"}, {"game.zip", "/"}},
         "*.*",
         {{"GAME.ZIP", 2}}},
        // A typed name that the directory holds as typed is found by its status alone.
        {"typed spelling alone", {{"GAME.ZIP", "22"}}, "GAME.ZIP", {{"GAME.ZIP", 2}}},
        {"typed spelling beside a twin in another case",
         {{"Game.Zip", "333"}, {"GAME.ZIP", "22"}},
         "Game.Zip",
         {{"Game.Zip", 3}}},
        {"only another spelling", {{"game.zip", "1"}}, "GAME.ZIP", {{"game.zip", 1}}},
        {"typed directory alone", {{"GAME.ZIP", "/"}}, "GAME.ZIP", {}},
        {"a name without letters", {{"1234.567", "1"}}, "1234.567", {{"1234.567", 1}}},
        {"a name DOS could not hold", {{"LONGNAME1.ZIP", "1"}}, "LONGNAME1.ZIP", {}},
    };
    for (const TwinsCase& c : cases) {
        TempDir dir;
        for (const auto& [name, contents] : c.entries) {
            // The mark is compared with the whole contents, so a file holding just a slash cannot
            // be described in the table.
            if (contents == "/") {
                fs::create_directory(dir / name);
            } else {
                write_file(dir / name, contents);
            }
        }
        ChangeDir here(dir.path);
        Found found = search_all(c.pattern);
        EXPECT_EQ(found, c.found) << c.name;
        // What a typed name finds is what the path lookup of that name opens.
        std::string_view pattern = c.pattern;
        // A pattern with wildcards names no single path to look up, and an empty result has no
        // first entry for the comparison below to read.
        if (pattern.find_first_of("*?") != std::string_view::npos || found.empty()) continue;
        // The lookup gets the name as typed, not as found: for "Game.Zip" beside game.zip and
        // GAME.ZIP it must reach the two-byte file by itself.
        EXPECT_EQ(fs::file_size(host_path(pattern)), static_cast<std::uintmax_t>(found[0].second))
            << c.name;
    }
}

TEST(FindFirst, SearchesTheCurrentDirectoryForABarePattern) {
    TempDir dir;
    write_file(dir / "newupl.log", "x");
    ChangeDir here(dir.path);
    EXPECT_EQ(names_of(search_all("*.LOG")), (Names{"newupl.log"}));
    EXPECT_EQ(names_of(search_all("NEWUPL.LOG")), (Names{"newupl.log"}));
}

TEST(FindFirst, GivesTheLargestDosSizeForFilesOfTwoGibibytesOrMore) {
    TempDir dir;
    // Sizes are given as signed 32-bit numbers, so 2147483647 is the largest. One byte more would
    // turn negative if merely cut to 32 bits, and 5 GiB would become 1073741824, a believable but
    // wrong size. The off_t type keeps the shift from overflowing an int.
    const std::pair<const char*, off_t> files[] = {
        {"A.BIN", 2147483646},
        {"B.BIN", 2147483647},
        {"C.BIN", 2147483648},
        {"D.BIN", off_t{5} << 30},
    };
    for (const auto& [name, size] : files) {
        write_file(dir / name, "");
        ASSERT_EQ(truncate((dir / name).c_str(), size), 0);  // sparse: no space is used
    }
    EXPECT_EQ(search_all((dir / "*.BIN").string()), (Found{{"A.BIN", 2147483646},
                                                           {"B.BIN", 2147483647},
                                                           {"C.BIN", 2147483647},
                                                           {"D.BIN", 2147483647}}));
}

TEST(FindNext, StaysAtTheEndOnceEveryMatchIsGiven) {
    TempDir dir;
    write_file(dir / "ONE.ZIP", "1");
    DirSearch search;
    FoundFile found;
    ASSERT_TRUE(find_first((dir / "*.ZIP").string(), search, found));
    EXPECT_EQ(found.name, "ONE.ZIP");
    EXPECT_FALSE(find_next(search, found));
    // Asking again after the end must neither start over nor repeat the last file.
    EXPECT_FALSE(find_next(search, found));
    // The same search object is used again after its end, so find_first must begin afresh whatever
    // state was left in it.
    EXPECT_FALSE(find_first((dir / "*.ARJ").string(), search, found));
    EXPECT_FALSE(find_first((dir / "MISSING" / "*.*").string(), search, found));
}

namespace {

// Waits until a directory's last change lies far enough back for a search to keep its listing.
void let_directory_settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

// Lets the time pass in which a directory searched before counts as unchanged without a look,
// so that the next search looks at it again, as any search does that long after the last.
void let_look_again() {
    // The margin is added to the constant itself, so the wait follows if the trusted time is
    // changed.
    std::this_thread::sleep_for(directory_trusted_for + std::chrono::milliseconds(20));
}

}  // namespace

TEST(FindFirst, SeesEveryChangeToADirectoryItSearchedBeforeAtItsNextLook) {
    TempDir temp;
    ChangeDir in_temp(temp.path);
    fs::create_directory(temp / "AREA");
    write_file(temp / "AREA" / "ONE.ZIP", "1");
    write_file(temp / "AREA" / "TWO.ZIP", "22");
    let_directory_settle();
    EXPECT_EQ(names_of(search_all("AREA\\*.*")), (Names{"ONE.ZIP", "TWO.ZIP"}));
    // A second pattern soon after the first may be answered from the kept listing, so that listing
    // must not be narrowed to what the first pattern matched.
    EXPECT_EQ(names_of(search_all("AREA\\T*.*")), (Names{"TWO.ZIP"}));
    write_file(temp / "AREA" / "THREE.ZIP", "333");
    let_look_again();
    EXPECT_EQ(names_of(search_all("AREA\\T*.*")), (Names{"THREE.ZIP", "TWO.ZIP"}));

    // Adding THREE.ZIP changed the directory just now, so it has to settle again before the
    // removal can be tested against a kept listing.
    let_directory_settle();
    EXPECT_EQ(search_all("AREA\\TWO.ZIP"), (Found{{"TWO.ZIP", 2}}));
    fs::remove(temp / "AREA" / "ONE.ZIP");
    let_look_again();
    EXPECT_EQ(names_of(search_all("AREA\\*.*")), (Names{"THREE.ZIP", "TWO.ZIP"}));

    // A file that grew is found with its new size; a directory put in place of the area is searched
    // anew.
    fs::create_directory(temp / "NEW");
    // NEW is filled before the wait, so its last change also lies well back when it takes the name
    // AREA, and a recent change cannot give the swap away.
    write_file(temp / "NEW" / "OTHER.ZIP", "o");
    let_directory_settle();
    EXPECT_EQ(search_all("AREA\\TWO.ZIP"), (Found{{"TWO.ZIP", 2}}));
    // Growing a file need not change the directory that holds it, so an unchanged directory does
    // not prove that a size seen earlier still holds.
    write_file(temp / "AREA" / "TWO.ZIP", "2222");
    let_look_again();
    EXPECT_EQ(search_all("AREA\\TWO.ZIP"), (Found{{"TWO.ZIP", 4}}));
    // AREA must move away first, since a directory cannot be renamed onto one that still has
    // files. OLD keeps THREE.ZIP and TWO.ZIP, the names a stale listing would show.
    fs::rename(temp / "AREA", temp / "OLD");
    fs::rename(temp / "NEW", temp / "AREA");
    let_look_again();
    EXPECT_EQ(names_of(search_all("AREA\\*.*")), (Names{"OTHER.ZIP"}));
}
