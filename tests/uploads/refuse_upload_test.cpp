#include "uploads/refuse_upload.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_clock.h"
#include "tests/support/small_disk.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/undeletable.h"
#include "tests/uploads/upload_board.h"
#include "uploads/upload_verification.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = FILEWARDEN_SOURCE_DIR;

struct Refusal : UploadBoard {
    void SetUp() override {
        UploadBoard::SetUp();
        set_fake_time(1797688800);
        call.watermark = std::string("Sat Dec 19 05:45:00 2026\n\0", 26);
        areas({{"C:\\UPLOADS", "", 10}, {"C:\\FILES", "C:\\LISTS", 10}});
        fs::create_directories(on_drive("C:\\LISTS"));
    }
    // Refuses the upload with its screen caught; the screen's bytes.
    std::string refuse(RefusalCode code) {
        StdoutCapture screen;
        refuse_upload(code);
        return screen.text();
    }
};

TEST_F(Refusal, TakesTheUploadBackFromTheCountersWithoutWrapping) {
    struct Case {
        std::int32_t size;
        std::uint16_t uploads, upload_kb, today_kb, limit;
        std::uint16_t uploads_after, upload_kb_after, today_kb_after;
        // The averages of 30 files and 600 Kb downloaded over what is left uploaded (a count of
        // 0 divides by nothing), and the panel's figures as the screen shows them.
        double files_average, kb_average;
        const char* figures;
    };
    const Case cases[] = {
        {1024, 5, 100, 10, 300, 4, 99, 11, 7.5, 6.0606,
         "\x1b[16;71H  289\x1b[19;40H    4\x1b[13C 7.50\x1b[20;40H   99\x1b[13C 6.06"},
        {0, 5, 100, 10, 300, 4, 99, 11, 7.5, 6.0606,
         "\x1b[16;71H  289\x1b[19;40H    4\x1b[13C 7.50\x1b[20;40H   99\x1b[13C 6.06"},
        {1500, 5, 100, 10, 300, 4, 99, 11, 7.5, 6.0606,
         "\x1b[16;71H  289\x1b[19;40H    4\x1b[13C 7.50\x1b[20;40H   99\x1b[13C 6.06"},
        {2048, 5, 100, 10, 300, 4, 98, 12, 7.5, 6.1224,
         "\x1b[16;71H  288\x1b[19;40H    4\x1b[13C 7.50\x1b[20;40H   98\x1b[13C 6.12"},
        {1048576, 5, 5000, 10, 300, 4, 3976, 1034, 7.5, 0.1509,
         "\x1b[16;71H    0\x1b[19;40H    4\x1b[13C 7.50\x1b[20;40H 3976\x1b[13C 0.15"},
        {5 * 1024, 0, 3, 190, 200, 0, 0, 195, 30.0, 600.0,
         "\x1b[16;71H    5\x1b[19;40H    0\x1b[13C30.00\x1b[20;40H    0\x1b[13C600.00"},
        {20 * 1024, 1, 1, 190, 200, 0, 0, 210, 30.0, 600.0,
         "\x1b[16;71H    0\x1b[19;40H    0\x1b[13C30.00\x1b[20;40H    0\x1b[13C600.00"},
        // The Kb of the day held at what the counter holds.
        {20 * 1024, 1, 1, 65530, 200, 0, 0, 65535, 30.0, 600.0,
         "\x1b[16;71H    0\x1b[19;40H    0\x1b[13C30.00\x1b[20;40H    0\x1b[13C600.00"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.size);
        put("C:\\UPLOADS\\FOO.ZIP", std::string(static_cast<std::size_t>(each.size), 'z'));
        put("C:\\UPLOADS\\files.bbs", "FOO.ZIP  Nice\r\n");
        hand("C:\\UPLOADS\\FOO.ZIP");
        call.uploads = each.uploads;
        call.upload_kb = each.upload_kb;
        call.today_kb = each.today_kb;
        call.download_limit_kb = each.limit;
        call.downloads = 30;
        call.download_kb = 600;
        std::string screen = refuse(duplicate);
        EXPECT_EQ(call.uploads, each.uploads_after);
        EXPECT_EQ(call.upload_kb, each.upload_kb_after);
        EXPECT_EQ(call.today_kb, each.today_kb_after);
        EXPECT_NEAR(call.files_average, each.files_average, 1e-4);
        EXPECT_NEAR(call.kb_average, each.kb_average, 1e-4);
        EXPECT_NE(screen.find(std::string("<p>") + each.figures + "<r>"), std::string::npos)
            << screen;
    }
}

TEST_F(Refusal, TellsBothScreensLogsRewritesTheListAndDeletesTheFile) {
    put("C:\\UPLOADS\\Foo.Zip", std::string(3000, 'z'));
    const std::string list =
        "== Uploads ==\r\n"
        "FOO.ZIP    Nice\r\n"
        "   continued description of foo\r\n"
        "foo.zip    the same file in lower case\r\n"
        "FOOBAR.ZIP Another file that stays\r\n"
        "BAR.ARC    Stays as well\r\n";
    put("C:\\UPLOADS\\files.bbs", std::string_view(list));
    hand("C:\\UPLOADS\\FOO.ZIP");
    call.uploads = 3;
    call.upload_kb = 50;
    call.download_limit_kb = 100;
    std::string screen = refuse(duplicate);

    EXPECT_EQ(screen.substr(0, screen.find("<r>") + 3),
              "\x1b[5;16H<a> File FOO.ZIP > ALREADY EXISTING ON THE BBS <r>");
    EXPECT_EQ(screen.substr(screen.size() - 7), "\x1b[5H\x1b[K");
    EXPECT_EQ(fake_seconds_paused(), 0);  // no caller on line, no pause
    EXPECT_EQ(read_text(board / "radupli.log"),
              "FOO.ZIP\tJane Uploader                         double Sat Dec 19 2026\r\n");
    // The lines of the name as the directory holds it go, whatever their case; the rest stays.
    EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bbs")),
              "== Uploads ==\r\n"
              "   continued description of foo\r\n"
              "FOOBAR.ZIP Another file that stays\r\n"
              "BAR.ARC    Stays as well\r\n");
    EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bAK")), list);
    EXPECT_FALSE(fs::exists(on_drive("C:\\UPLOADS\\files.bKK")));
    EXPECT_FALSE(fs::exists(on_drive("C:\\UPLOADS\\Foo.Zip")));
    EXPECT_EQ(call.upload_kb, 48);

    // A second refusal in the area leaves the backup of the list just before it.
    put("C:\\UPLOADS\\BAR.ARC", "bar");
    hand("C:\\UPLOADS\\BAR.ARC");
    refuse(unwanted);
    const std::string kept =
        "== Uploads ==\r\n   continued description of foo\r\nFOOBAR.ZIP Another file that "
        "stays\r\n";
    EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bAK")), kept + "BAR.ARC    Stays as well\r\n");
    EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bbs")), kept);
    std::string log = read_text(board / "radupli.log");
    EXPECT_EQ(log.substr(log.find("BAR.ARC")),
              "BAR.ARC\tJane Uploader                        refused Sat Dec 19 2026\r\n");
}

TEST_F(Refusal, RewritesTheListOfTheAreasListDirectory) {
    put("C:\\FILES\\FOO.ZIP", "z");
    put("C:\\FILES\\files.bbs", "FOO.ZIP  Nice\r\n");  // the area directory's own stays
    put("C:\\LISTS\\files.bbs", "FOO.ZIP  Nice\r\nBAR.ZIP  Stays\r\n");
    hand("C:\\FILES\\FOO.ZIP");
    refuse(short_description);
    EXPECT_EQ(read_text(on_drive("C:\\LISTS\\files.bbs")), "BAR.ZIP  Stays\r\n");
    EXPECT_EQ(read_text(on_drive("C:\\FILES\\files.bbs")), "FOO.ZIP  Nice\r\n");
    EXPECT_FALSE(fs::exists(on_drive("C:\\FILES\\FOO.ZIP")));
}

// The upload's area is the first of its directory whatever its level, also one stored without
// its final separator or reached by a path through "." and "..": its list loses the line.
TEST_F(Refusal, AnUploadInAnAreaAboveTheCallersLevelLeavesItsListAndTheDisk) {
    areas({{"C:\\UPLOADS", "", 10}, {"c:\\private", "C:\\LISTS", 90}, {"C:\\PRIVATE\\", "", 90}});
    struct Case {
        const char* upload;
        std::uint16_t security;
        const char* list;  // the list that loses the line
    };
    const Case cases[] = {
        {"C:\\PRIVATE\\FOO.ZIP", 50, "C:\\LISTS\\files.bbs"},
        {"C:\\PRIVATE\\.\\FOO.ZIP", 0, "C:\\LISTS\\files.bbs"},
        {"C:\\OTHER\\..\\PRIVATE\\FOO.ZIP", 50, "C:\\LISTS\\files.bbs"},
        {"C:\\UPLOADS\\FOO.ZIP", 0, "C:\\UPLOADS\\files.bbs"},  // after F3 no area is in reach
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.upload);
        put(each.upload, std::string(4096, 'z'));
        put(each.list, "FOO.ZIP  Nice\r\nBAR.ZIP  Stays\r\n");
        hand(each.upload);
        call.security = each.security;
        call.upload_kb = 10;
        call.uploads = 2;
        std::string screen = refuse(duplicate);
        EXPECT_FALSE(fs::exists(on_drive(each.upload)));
        EXPECT_EQ(read_text(on_drive(each.list)), "BAR.ZIP  Stays\r\n");
        EXPECT_EQ(call.upload_kb, 6);
        EXPECT_EQ(call.uploads, 1);
        EXPECT_EQ(screen.find("left on disk"), std::string::npos) << screen;
    }
}

TEST_F(Refusal, AnUploadInNoAreaIsLeftOnDiskWhileTheCallerLosesItsCredit) {
    put("C:\\ELSEWHERE\\FOO.ZIP", std::string(4096, 'z'));
    put("C:\\ELSEWHERE\\files.bbs", "FOO.ZIP  Nice\r\n");
    hand("C:\\ELSEWHERE\\FOO.ZIP");
    call.upload_kb = 10;
    call.uploads = 2;
    std::string screen = refuse(duplicate);
    EXPECT_TRUE(fs::exists(on_drive("C:\\ELSEWHERE\\FOO.ZIP")));
    EXPECT_EQ(read_text(on_drive("C:\\ELSEWHERE\\files.bbs")), "FOO.ZIP  Nice\r\n");
    EXPECT_FALSE(fs::exists(on_drive("C:\\ELSEWHERE\\files.bAK")));
    EXPECT_EQ(call.upload_kb, 6);
    EXPECT_EQ(call.uploads, 1);
    EXPECT_EQ(read_text(board / "radupli.log").substr(0, 8), "FOO.ZIP\t");
    EXPECT_NE(screen.find("C:\\ELSEWHERE\\FOO.ZIP lies in no file area: left on disk"),
              std::string::npos)
        << screen;
}

// The list or the file stays: the upload keeps its line and the caller keeps the credit, the
// panel is not touched, and the refusal is still logged.
TEST_F(Refusal, AnUploadThatCannotLeaveTheBoardKeepsItsLineAndItsCounters) {
    const std::string list = "FOO.ZIP  Nice\r\nBAR.ZIP  Stays\r\n";
    put("C:\\FILES\\FOO.ZIP", std::string(4096, 'z'));
    put("C:\\LISTS\\files.bbs", std::string_view(list));
    hand("C:\\FILES\\FOO.ZIP");
    call.upload_kb = 10;
    call.uploads = 2;
    call.today_kb = 5;
    auto expect_kept = [&](const std::string& screen, const std::string& problem) {
        EXPECT_NE(
            screen.find(problem + ": the list stays as it was, FOO.ZIP stays and still counts"),
            std::string::npos)
            << screen;
        EXPECT_TRUE(fs::exists(on_drive("C:\\FILES\\FOO.ZIP")));
        EXPECT_EQ(screen.find("<p>"), std::string::npos) << "the panel's figures stay";
        EXPECT_EQ(call.upload_kb, 10);
        EXPECT_EQ(call.uploads, 2);
        EXPECT_EQ(call.today_kb, 5);
        EXPECT_EQ(read_text(board / "radupli.log").substr(0, 8), "FOO.ZIP\t");
        fs::remove(board / "radupli.log");
    };
    {
        Undeletable kept(on_drive("C:\\FILES\\FOO.ZIP"));
        SKIP_UNLESS_UNDELETABLE(kept);
        expect_kept(refuse(short_description), "Unable to delete C:\\FILES\\FOO.ZIP");
    }
    EXPECT_EQ(read_text(on_drive("C:\\LISTS\\files.bbs")), list);
    EXPECT_FALSE(fs::exists(on_drive("C:\\LISTS\\files.bKK")));

    // The work name is taken by a directory: the new list cannot be written.
    fs::create_directories(on_drive("C:\\LISTS\\files.bKK"));
    expect_kept(refuse(short_description), "Unable to rewrite C:\\LISTS\\files.bbs");
    EXPECT_EQ(read_text(on_drive("C:\\LISTS\\files.bbs")), list);

    // No list at all: nothing is made up in its place.
    fs::remove(on_drive("C:\\LISTS\\files.bbs"));
    fs::remove(on_drive("C:\\LISTS\\files.bKK"));
    expect_kept(refuse(short_description), "Unable to read C:\\LISTS\\files.bbs");
    EXPECT_FALSE(fs::exists(on_drive("C:\\LISTS\\files.bbs")));
}

// Beside a case twin each file keeps to its own: the one the log names is charged, unlisted and
// deleted; a line naming it in a third spelling goes with the twin that the lookup takes.
TEST_F(Refusal, OfCaseTwinsOnlyTheNamedOneIsChargedUnlistedAndDeleted) {
    const std::string list =
        "FOO.ZIP  the twin of 61 Kb\r\n"
        "foo.ZIP  the twin of 5 Kb\r\n"
        "Foo.Zip  a third spelling: the first twin's in byte order\r\n";
    struct Case {
        const char* named;  // as the log names it
        const char* other;  // its twin, untouched
        std::uint16_t kb;   // charged
        const char* kept;   // the list afterwards
    };
    const Case cases[] = {
        {"foo.ZIP", "FOO.ZIP", 5,
         "FOO.ZIP  the twin of 61 Kb\r\nFoo.Zip  a third spelling: the first twin's in byte "
         "order\r\n"},
        {"FOO.ZIP", "foo.ZIP", 61, "foo.ZIP  the twin of 5 Kb\r\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.named);
        const std::string named = std::string("C:\\UPLOADS\\") + each.named;
        const std::string other = std::string("C:\\UPLOADS\\") + each.other;
        put("C:\\UPLOADS\\FOO.ZIP", std::string(61 * 1024, 'F'));
        put("C:\\UPLOADS\\foo.ZIP", std::string(5 * 1024, 'f'));
        put("C:\\UPLOADS\\files.bbs", std::string_view(list));
        const std::string other_bytes = read_text(on_drive(other));
        hand(named);
        call.upload_kb = 100;
        refuse(archive_failed);
        EXPECT_EQ(call.upload_kb, 100 - each.kb);
        EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bbs")), each.kept);
        EXPECT_FALSE(fs::exists(on_drive(named)));
        EXPECT_EQ(read_text(on_drive(other)), other_bytes);
    }
}

TEST_F(Refusal, ARealBoardsListLosesOnlyTheUploadsLine) {
    areas({{"C:\\DOCS", "", 10}});
    const std::string list =
        read_text(source_dir / "tests" / "fixtures" / "real-world" / "files.bbs");
    put("C:\\DOCS\\files.bbs", std::string_view(list));
    struct Case {
        const char* file;  // as the directory holds it
        const char* line;  // its line in the list, which goes
    };
    // UNIX has no extension: the line of UNIX.DOC is another file's and stays.
    const Case cases[] = {{"UNIX", nullptr},
                          {"FIDO", "FIDO         FIDO Network\r\n"},
                          {"386.DOC", "386.doc      80386 processor manual (Russian)\r\n"}};
    std::string expected = list;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.file);
        put(std::string("C:\\DOCS\\") + each.file, "x");
        hand(std::string("C:\\DOCS\\") + each.file);
        std::string before = read_text(on_drive("C:\\DOCS\\files.bbs"));
        refuse(short_description);
        if (each.line != nullptr) {
            std::size_t at = expected.find(each.line);
            ASSERT_NE(at, std::string::npos);
            expected.erase(at, std::string_view(each.line).size());
        }
        EXPECT_EQ(read_text(on_drive("C:\\DOCS\\files.bbs")), expected);
        EXPECT_EQ(read_text(on_drive("C:\\DOCS\\files.bAK")), before);
        EXPECT_NE(expected.find("UNIX.DOC     Unix Documentation\r\n"), std::string::npos);
    }
}

// A name with an extension that another name begins with takes only its own line.
TEST_F(Refusal, RefusingOldgameZLeavesTheLineOfOldgameZip) {
    const std::string list =
        "OLDGAME.ZIP   An older game from last week\r\n"
        "OLDGAME.Z     The same game squeezed\r\n";
    put("C:\\UPLOADS\\OLDGAME.ZIP", "zip");
    put("C:\\UPLOADS\\OLDGAME.Z", "z");
    put("C:\\UPLOADS\\files.bbs", std::string_view(list));
    hand("C:\\UPLOADS\\OLDGAME.Z");
    refuse(short_description);
    EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bbs")),
              "OLDGAME.ZIP   An older game from last week\r\n");
    EXPECT_FALSE(fs::exists(on_drive("C:\\UPLOADS\\OLDGAME.Z")));
    EXPECT_TRUE(fs::exists(on_drive("C:\\UPLOADS\\OLDGAME.ZIP")));
}

TEST_F(Refusal, ALineLongerThanAPieceLosesOnlyItsFirstPiece) {
    const std::string long_line = "FOO.ZIP " + std::string(80, 'd') + "TAIL OF THE LINE\r\n";
    put("C:\\UPLOADS\\files.bbs", "HEAD\r\n" + long_line + "END\r\n");
    put("C:\\UPLOADS\\FOO.ZIP", "z");
    hand("C:\\UPLOADS\\FOO.ZIP");
    refuse(duplicate);
    EXPECT_EQ(read_text(on_drive("C:\\UPLOADS\\files.bbs")),
              "HEAD\r\n" + long_line.substr(88) + "END\r\n");
}

// radupli.log on a disk that is full: the refusal's line is missing whole and the operator
// reads which, the refusal itself goes on; once there is room again, the next line starts a
// line of its own.
TEST_F(Refusal, ARefusalsLineAFullDiskCannotTakeLeavesTheLogAsItWasAndIsReported) {
    SmallDisk disk(64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    const std::string old = whole_lines(disk_page_bytes() - 10);
    write_file(disk / "radupli.log", old);
    fs::create_symlink(disk / "radupli.log", board / "radupli.log");
    put("C:\\UPLOADS\\files.bbs", "FOO.ZIP  Foo\r\nBAR.ARC  Bar\r\n");
    put("C:\\UPLOADS\\FOO.ZIP", "z");
    put("C:\\UPLOADS\\BAR.ARC", "b");
    disk.fill();
    hand("C:\\UPLOADS\\FOO.ZIP");
    std::string screen = refuse(duplicate);
    EXPECT_EQ(read_text(disk / "radupli.log"), old);
    EXPECT_NE(screen.find("Unable to write radupli.log: the line of FOO.ZIP is missing"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(on_drive("C:\\UPLOADS\\FOO.ZIP"))) << "refused all the same";

    fs::remove(disk / "FILLER");
    hand("C:\\UPLOADS\\BAR.ARC");
    screen = refuse(unwanted);
    EXPECT_EQ(screen.find("Unable to write"), std::string::npos);
    EXPECT_EQ(read_text(disk / "radupli.log"),
              old + "BAR.ARC\tJane Uploader                        refused Sat Dec 19 2026\r\n");
}

}  // namespace
