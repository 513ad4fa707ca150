/*
 * Tests the checks that refuse or pass an upload: unwanted names, damaged archives, duplicates and
 * short descriptions. The tests build areas and files on a board in a temporary directory, then
 * hand() puts a DOS path into the shared call record and splits it. The checks take no arguments
 * and read that record, so hand() must come before the first check of a new path, and
 * call.security must be set where an area's level matters. The archive tests also arrange which
 * archivers PATH offers: wrappers, scripts that record their arguments, or none.
 */
#include "uploads/upload_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/path_for.h"
#include "tests/support/stdout_capture.h"
#include "tests/uploads/upload_board.h"
#include "tools/sample_archives.h"
#include "uploads/upload_verification.h"

namespace fs = std::filesystem;

namespace {

// This has to be an absolute path: the fixture works from inside its temporary directory, where a
// relative one would not lead to the fixtures.
const fs::path source_dir = FILEWARDEN_SOURCE_DIR;

using Unwanted = UploadBoard;

// The upload's part sets the length of the comparison, not the entry's. GA.LZH is refused by
// GAME.ZIP because the entry begins with GA, while GAMES.ZIP passes because its five letters reach
// past GAME. Extensions follow the same rule: .E and .EX are refused by .EXE, but .EXT differs in
// its third letter.
TEST_F(Unwanted, EntriesCountAsFarAsTheUploadsNameOrExtensionReaches) {
    struct Case {
        const char* entries;
        const char* upload;
        RefusalCode expected;
    };
    // The long line splits into "THIS-IS-LONG-W" and "AREZ.ZIP", which is why AREZ is refused and
    // WAREZ passes. The row of thirteen A's is the longest line that is still one entry; CRACK
    // after it must be read as an entry of its own. A blank before GAME belongs to the entry, so
    // it no longer matches.
    const Case cases[] = {
        {"GAME.ZIP\r\n", "C:\\UP\\GAME.ARC", unwanted},
        {"GAME.ZIP\r\n", "C:\\UP\\GAME", unwanted},
        {"GAME.ZIP\r\n", "C:\\UP\\GA.LZH", unwanted},
        {"GAME.ZIP\r\n", "C:\\UP\\GAMES.ZIP", passed},
        {"game.zip\r\n", "C:\\UP\\Game.Txt", unwanted},
        {".EXE\r\n", "C:\\UP\\TOOL.EXE", unwanted},
        {".EXE\r\n", "C:\\UP\\TOOL.E", unwanted},
        {".EXE\r\n", "C:\\UP\\TOOL.EX", unwanted},
        {".EXE\r\n", "C:\\UP\\TOOL.EXT", passed},
        {" GAME\r\n", "C:\\UP\\GAME.ZIP", passed},
        // A name without an extension is compared by its name alone.
        {".ZIP\r\nCRACK\r\n", "C:\\UP\\FOO", passed},
        {".ZIP\r\nFOOBAR\r\n", "C:\\UP\\FOO", unwanted},
        // A line of more than 13 characters gives one entry per 14-character piece.
        {"THIS-IS-LONG-WAREZ.ZIP\r\n", "C:\\UP\\WAREZ.ARJ", passed},
        {"THIS-IS-LONG-WAREZ.ZIP\r\n", "C:\\UP\\AREZ.ARJ", unwanted},
        {"AAAAAAAAAAAAA\r\nCRACK\r\n", "C:\\UP\\CRACK.ZIP", unwanted},
        {"", "C:\\UP\\ANY.ZIP", passed},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.entries) + " / " + each.upload);
        write_file(board / "UNWANTED.FIL", each.entries);
        hand(each.upload);
        EXPECT_EQ(check_unwanted(), each.expected);
    }
    // Without UNWANTED.FIL nothing is unwanted, so a name that the list refused in the first row
    // now passes.
    fs::remove(board / "UNWANTED.FIL");
    hand("C:\\UP\\GAME.ZIP");
    EXPECT_EQ(check_unwanted(), passed);
}

using ArchiveTest = UploadBoard;

// Each format gets a sound and a damaged archive, so a wrapper that gave the same answer to
// everything would fail one of the two. The expected code depends on the upload's extension as
// well as on its bytes: the same damaged ZIP is refused as BAD.ZIP and passes as BAD.ARJ, for
// which no archiver is run.
TEST_F(ArchiveTest, TheWrappersRefuseDamagedArchivesAndPassSoundOnes) {
    PathFor archivers(archiver_wrappers());
    const fs::path real = source_dir / "tests" / "fixtures" / "real-world" / "archives";
    // The archives store this text uncompressed, so they are a little over 3000 bytes long. The
    // ZIP cut to its first 200 bytes therefore ends inside the member's data and has lost the
    // central directory that stands at the end of a ZIP.
    const std::string text(3000, 'q');
    const BoardBytes zip = stored_zip("NOTES.TXT", text);
    const BoardBytes arc = stored_arc("NOTES.TXT", text);
    const BoardBytes zoo = stored_zoo("NOTES.TXT", text);
    struct Case {
        const char* name;
        BoardBytes bytes;
        RefusalCode expected;
    };
    // Reads a fixture whole, in binary so that no byte is changed. A file that cannot be opened
    // gives an empty result, not an error; the loop below checks for that.
    auto real_bytes = [&](const char* name) {
        std::ifstream in(real / name, std::ios::binary);
        return BoardBytes(std::istreambuf_iterator<char>(in), {});
    };
    // The .PAK rows carry ARC bytes: the extension alone picks the archiver, and the one for .PAK
    // has to cope with that format.
    const Case cases[] = {
        {"GOOD.ZIP", zip, passed},
        {"BAD.ZIP", damaged(zip, 500), archive_failed},
        {"CUT.ZIP", BoardBytes(zip.begin(), zip.begin() + 200), archive_failed},
        {"GOOD.ARC", arc, passed},
        {"BAD.ARC", damaged(arc, 500), archive_failed},
        {"GOOD.PAK", arc, passed},
        {"BAD.PAK", damaged(arc, 500), archive_failed},
        {"GOOD.ZOO", zoo, passed},
        {"BAD.ZOO", damaged(zoo, 500), archive_failed},
        {"LHARC113.LZH", real_bytes("LHARC113.LZH"), passed},
        {"LHA213.LZH", real_bytes("LHA213.LZH"), passed},
        {"BADCRC.LZH", real_bytes("BADCRC.LZH"), archive_failed},
        {"TRUNC.LZH", real_bytes("TRUNC.LZH"), archive_failed},
        // Only the exact upper-case extensions are tested.
        {"BAD2.zip", damaged(zip, 500), passed},
        {"BAD.ARJ", damaged(zip, 500), passed},
        {"BADZIP", damaged(zip, 500), passed},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // An unreadable fixture would come out empty, and the rows that expect archive_failed
        // could then succeed without having tested the damage they are about.
        ASSERT_FALSE(each.bytes.empty());
        put(std::string("C:\\UP\\") + each.name, each.bytes);
        hand(std::string("C:\\UP\\") + each.name);
        StdoutCapture screen;
        EXPECT_EQ(test_archive(), each.expected);
    }
}

TEST_F(ArchiveTest, AZipMadeByInfoZipAndDamagedIsRefusedThroughUnzip) {
    PathFor archivers(archiver_wrappers());
    const fs::path work = board / "zipwork";
    fs::create_directories(work);
    std::string text;
    // Since 7919 and 1000 share no factor, the 400 numbers all differ (0, 919, 838 and so on).
    // That keeps the text from being squeezed to almost nothing, so there is deflated data to
    // damage.
    for (int i = 0; i < 400; ++i)
        text += "Line " + std::to_string(i * 7919 % 1000) + " of the notes\n";
    write_file(work / "NOTES.TXT", std::string_view(text));
    std::string command = "cd '" + work.string() + "' && zip -q -9 REAL.ZIP NOTES.TXT";
    // The test needs the host's zip command. Without this stop, the later lines would work on an
    // archive that was not made.
    ASSERT_EQ(std::system(command.c_str()), 0) << "zip is needed for this test";
    Bytes real = read_file(work / "REAL.ZIP");
    ASSERT_GT(real.size(), 200u);
    put("C:\\UP\\REAL.ZIP",
        std::string_view(reinterpret_cast<const char*>(real.data()), real.size()));
    hand("C:\\UP\\REAL.ZIP");
    {
        // This capture ends with its block, so the one below holds the output of the second run
        // alone.
        StdoutCapture screen;
        EXPECT_EQ(test_archive(), passed);
    }
    // An exclusive or with a value other than zero changes the byte whatever it was, so the second
    // archive is sure to differ from the one that passed.
    real[real.size() / 3] ^= 0x55;  // inside the deflated data
    // The damaged bytes replace the file under the same DOS path. The upload in hand still names
    // it, so hand() is not called again.
    put("C:\\UP\\REAL.ZIP",
        std::string_view(reinterpret_cast<const char*>(real.data()), real.size()));
    StdoutCapture screen;
    EXPECT_EQ(test_archive(), archive_failed);
    EXPECT_NE(screen.text().find("REAL.ZIP"), std::string::npos) << "unzip's report shows locally";
}

// A stand-in archiver that writes each argument it was given on a line of its own and exits
// with the status it is told.
void fake_archiver(const fs::path& bin, const char* name, int status) {
    // Callers may have removed the directory together with the script of an earlier round.
    fs::create_directories(bin);
    std::ofstream script(bin / name);
    // printf with '%s\n' writes each argument literally, even one with blanks, quotes or a leading
    // dash, and the redirection empties the file at each start.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
           << (bin / "args").string() << "\"\nexit " << status << "\n";
    // The script must be written out and closed before it is run; Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    fs::permissions(bin / name, fs::perms::owner_all);
}

TEST_F(ArchiveTest, EachExtensionRunsItsArchiverWithItsSwitchAndTheScreenComesBack) {
    const fs::path bin = board / "bin";
    PathFor fakes(bin);
    const std::pair<const char*, const char*> archivers[] = {
        {"pkunzip", "-t"}, {"pkxarc", "-t"}, {"zoo", "-t"}, {"lharc", "t"}, {"pak", "t"}};
    const char* extensions[] = {".ZIP", ".ARC", ".ZOO", ".LZH", ".PAK"};
    for (std::size_t i = 0; i < 5; ++i) {
        // Only one archiver exists in each round. If the wrong one were looked for, it would not
        // be found there, and the recorded arguments would be absent too.
        fs::remove_all(bin);
        fake_archiver(bin, archivers[i].first, 3);
        std::string upload = std::string("C:\\UP\\FILE") + extensions[i];
        put(upload, "bytes");
        hand(upload);
        StdoutCapture screen;
        // The script's exit status 3 is what makes this a refusal: any result that ignored the
        // status would be passed.
        EXPECT_EQ(test_archive(), archive_failed) << archivers[i].first;
        // The DOS path arrives as a relative host path that goes through the link named C: in the
        // working directory, with slashes for backslashes.
        EXPECT_EQ(read_text(bin / "args"),
                  std::string(archivers[i].second) + "\n./C:/UP/FILE" + extensions[i] + "\n");
        // The sequences switch to the terminal's alternate screen, clear it, move to its top left
        // corner and switch back, which restores what the caller saw before. The script's own
        // output goes to its file, so nothing stands between them.
        EXPECT_EQ(screen.text(), "\x1b[?1049h\x1b[2J\x1b[H\x1b[?1049l");
    }
}

TEST_F(ArchiveTest, AMissingArchiverPassesTheUpload) {
    PathFor nothing(board / "empty");
    // PATH is narrowed to one directory in which the test puts nothing, so a pkunzip installed on
    // the host cannot be found. The bytes are no ZIP, so the pass below can only mean that nothing
    // tested them.
    setenv("PATH", (board / "empty").c_str(), 1);
    put("C:\\UP\\FILE.ZIP", "not an archive at all");
    hand("C:\\UP\\FILE.ZIP");
    StdoutCapture screen;
    EXPECT_EQ(test_archive(), passed);
}

TEST_F(ArchiveTest, AHostileUploadPathReachesTheArchiverAsOneArgument) {
    const fs::path bin = board / "bin";
    PathFor fakes(bin);
    fake_archiver(bin, "pkunzip", 0);
    // Each path and the one argument the archiver must get after its switch.
    const std::pair<const char*, const char*> hostile[] = {
        {"C:\\UP\\TWO WORDS.ZIP", "./C:/UP/TWO WORDS.ZIP"},
        {"C:\\UP\\QUOTE\"D'S.ZIP", "./C:/UP/QUOTE\"D'S.ZIP"},
        {"C:\\UP\\$(touch PWNED).ZIP", "./C:/UP/$(touch PWNED).ZIP"},
        {"C:\\UP\\;touch PWNED;.ZIP", "./C:/UP/;touch PWNED;.ZIP"},
        {"-rf.ZIP", "./-rf.ZIP"},
    };
    // The paths are handed over without creating the files, since the script only records its
    // arguments. "-rf.ZIP" has no directory, and the "./" before it keeps an archiver from reading
    // it as a switch.
    for (auto [path, argument] : hostile) {
        SCOPED_TRACE(path);
        fs::remove(bin / "args");  // each run's arguments, never the last one's
        hand(path);
        StdoutCapture screen;
        EXPECT_EQ(test_archive(), passed);
        EXPECT_EQ(read_text(bin / "args"), std::string("-t\n") + argument + "\n");
    }
    // Had a shell interpreted one of the paths, its touch would have left PWNED in the working
    // directory, which is the board.
    EXPECT_FALSE(fs::exists(board / "PWNED"));
    EXPECT_FALSE(fs::exists(board / "drive_c" / "UP" / "PWNED"));
}

using Duplicates = UploadBoard;

TEST_F(Duplicates, SearchesOnlyReachableAreasOutsideTheUploadsDirectory) {
    // The upload's directory is listed twice, in two spellings and at two levels. Both must be
    // recognised as its own, or the upload would count as its own duplicate.
    areas({{"C:\\UPLOAD", "", 10},
           {"C:\\OTHER\\", "", 10},
           {"c:\\upload\\", "", 0},
           {"C:\\PRIVATE", "", 90},
           {"C:\\GAMES", "", 10}});
    put("C:\\UPLOAD\\FOO.ZIP", "x");
    put("C:\\UPLOAD\\BAR.TXT", "x");
    put("C:\\PRIVATE\\BAR.ZIP", "x");
    put("C:\\GAMES\\QUUX", "x");
    put("C:\\GAMES\\Zed.Arc", "x");
    struct Case {
        const char* upload;
        std::uint16_t security;
        RefusalCode expected;
    };
    // Base names are compared whole and extensions are ignored: FOO.ARC would match FOO.ZIP, but
    // ZE does not match Zed.Arc. A level equal to the area's is enough, so BAR.ARC is a duplicate
    // at 90 through C:\PRIVATE and passes at 50.
    const Case cases[] = {
        {"C:\\UPLOAD\\FOO.ARC", 50, passed},     // only in its own directory, under two areas
        {"C:\\UPLOAD\\.\\FOO.ARC", 50, passed},  // that directory however the path climbs
        {"C:\\GAMES\\..\\UPLOAD\\FOO.ARC", 50, passed},
        {"C:\\UPLOAD\\BAR.ARC", 50, passed},  // elsewhere only in an area out of reach
        {"C:\\UPLOAD\\BAR.ARC", 90, duplicate},
        {"C:\\UPLOAD\\QUUX.ZIP", 50, duplicate},  // a file of that name without extension
        {"C:\\UPLOAD\\ZED.ZIP", 50, duplicate},   // whatever the case on disk
        {"C:\\UPLOAD\\ZE.ZIP", 50, passed},
        {"C:\\UPLOAD\\QUUX.ZIP", 5, passed},  // no area in reach at all
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.upload);
        call.security = each.security;
        hand(each.upload);
        EXPECT_EQ(find_duplicate(), each.expected);
    }
}

using Description = UploadBoard;

TEST_F(Description, CountsEverythingAfterTheBaseNameOnEachOfItsLines) {
    areas({{"C:\\FILES", "C:\\LISTS", 10}});
    struct Case {
        const char* list;
        const char* upload;
        RefusalCode expected;
    };
    // At least 14 characters must follow the base name, the extension and blanks included. ".ZIP",
    // two blanks and "Nice" make 10. FOOBAR.ARC also begins with FOO, and the 13 characters of
    // "BAR.ARC Short" refuse FOO.ZIP although its own line is long. One short line is enough,
    // before or after a long one.
    const Case cases[] = {
        {"FOO.ZIP  Nice\r\n", "C:\\FILES\\FOO.ZIP", short_description},
        {"FOO.ZIP          Nice\r\n", "C:\\FILES\\FOO.ZIP", passed},  // 18 after FOO
        {"FOO.ZIP Ten chars\r\n", "C:\\FILES\\FOO.ZIP", passed},      // exactly 14
        {"FOO.ZIP Ten char\r\n", "C:\\FILES\\FOO.ZIP", short_description},
        {"foo.zip  Nice\r\n", "C:\\FILES\\FOO.ZIP", short_description},
        {"FOO.ZIP  A long description of the file\r\nFOOBAR.ARC Short\r\n", "C:\\FILES\\FOO.ZIP",
         short_description},
        {"FOO.ZIP  Short\r\nFOO.ZIP  A later long description\r\n", "C:\\FILES\\FOO.ZIP",
         short_description},
        {"BAR.ZIP  Nice\r\n", "C:\\FILES\\FOO.ZIP", passed},  // not listed at all
        {"", "C:\\FILES\\FOO.ZIP", passed},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.list);
        put("C:\\FILES\\files.bbs", std::string_view(each.list));
        hand(each.upload);
        EXPECT_EQ(check_description(), each.expected);
    }
}

// The upload's area is the first of its directory whatever its level: its list is checked even
// where the caller may not reach it, and after F3 left the caller at level 0.
TEST_F(Description, ChecksTheListOfAnAreaAboveTheCallersLevel) {
    areas({{"C:\\FILES", "", 10}, {"C:\\STAFF", "", 90}});
    put("C:\\FILES\\files.bbs", "FOO.ZIP  Nice\r\n");
    put("C:\\STAFF\\files.bbs", "FOO.ZIP  Nice\r\n");
    // The first two callers are below their area's level, 50 against 90 and 0 against 10. The
    // third has just the level needed, and its path must still lead to C:\FILES despite the extra
    // dot.
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"C:\\STAFF\\FOO.ZIP", 50}, {"C:\\FILES\\FOO.ZIP", 0}, {"C:\\FILES\\.\\FOO.ZIP", 10}};
    for (auto [upload, security] : cases) {
        SCOPED_TRACE(upload);
        call.security = security;
        hand(upload);
        EXPECT_EQ(check_description(), short_description);
    }
}

TEST_F(Description, PassesWhereThereIsNoListToHoldTheDescription) {
    areas({{"C:\\FILES", "C:\\LISTS", 10}});
    // Ten characters after FOO would be refused if this list were read, so the pass shows that it
    // was not.
    put("C:\\LISTS\\files.bbs", "FOO.ZIP  Nice\r\n");  // the list directory's, not the area's
    hand("C:\\FILES\\FOO.ZIP");
    EXPECT_EQ(check_description(), passed);
    put("C:\\ELSEWHERE\\files.bbs", "FOO.ZIP  Nice\r\n");
    hand("C:\\ELSEWHERE\\FOO.ZIP");  // no area has this directory
    EXPECT_EQ(check_description(), passed);
}

TEST_F(Description, ARealBoardsListPassesItsOwnFilesAndCatchesAShortenedOne) {
    areas({{"C:\\DOCS", "", 10}});
    const std::string list =
        read_text(source_dir / "tests" / "fixtures" / "real-world" / "files.bbs");
    put("C:\\DOCS\\files.bbs", std::string_view(list));
    std::istringstream lines(list);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        // The name runs to the first blank. A line that begins with a blank gives an empty name
        // and is skipped.
        std::string name = line.substr(0, line.find(' '));
        if (name.empty()) continue;
        hand("C:\\DOCS\\" + name);
        EXPECT_EQ(check_description(), passed) << name;
        ++checked;
    }
    // Without this count, a fixture that could not be read would leave the loop with nothing to
    // check and the test would still succeed.
    EXPECT_EQ(checked, 131);

    // TCPIP's line has exactly 14 characters after the name; one fewer refuses it.
    std::string shorter = list;
    // The 14 characters are eight blanks and the six of "TCP/IP"; the replacement has seven
    // blanks, which leaves 13.
    std::size_t at = shorter.find("TCPIP        TCP/IP");
    ASSERT_NE(at, std::string::npos);
    shorter.replace(at, 20, "TCPIP       TCP/IP");
    put("C:\\DOCS\\files.bbs", std::string_view(shorter));
    hand("C:\\DOCS\\TCPIP");
    EXPECT_EQ(check_description(), short_description);
    // The shortened line must refuse its own upload only, not others in the same list.
    hand("C:\\DOCS\\UDP");
    EXPECT_EQ(check_description(), passed);
}

}  // namespace
