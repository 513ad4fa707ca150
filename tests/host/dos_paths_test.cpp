#include "host/dos_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Makes a board directory and an "Other" one under top, with the board's "C:" linked to the
// drive; the board, where the test then runs.
fs::path linked_board(const TempDir& top, const TempDir& drive) {
    fs::create_directories(top / "board");
    fs::create_directories(top / "Other");
    fs::create_directory_symlink(drive.path, top / "board" / "C:");
    return top / "board";
}

// A board whose drive C: is a folder of its own, as current directory for the test.
struct BoardWithDrive {
    TempDir top;
    TempDir drive;
    ChangeDir here{linked_board(top, drive)};
};

}  // namespace

TEST(HostPath, TurnsBackslashesIntoSlashesAndKeepsMissingNamesAsWritten) {
    TempDir dir;
    ChangeDir here(dir.path);
    EXPECT_EQ(host_path("FILES\\NEW\\GAME.ZIP"), "FILES/NEW/GAME.ZIP");
    EXPECT_EQ(host_path("FILES/NEW\\"), "FILES/NEW/");
    EXPECT_EQ(host_path(""), "");
}

TEST(HostPath, FindsEveryComponentWhateverItsCaseOnDisk) {
    TempDir dir;
    fs::create_directories(dir / "files" / "New");
    write_file(dir / "files" / "New" / "game.zip", "PK");
    write_file(dir / "config.ra", "x");
    ChangeDir here(dir.path);
    EXPECT_EQ(host_path("FILES\\NEW\\GAME.ZIP"), "files/New/game.zip");
    EXPECT_EQ(host_path("Files\\new\\"), "files/New/");
    EXPECT_EQ(host_path("CONFIG.RA"), "config.ra");
    // Below a missing directory nothing can be found, so the rest stays as written.
    EXPECT_EQ(host_path("FILES\\OLD\\GAME.ZIP"), "files/OLD/GAME.ZIP");
    EXPECT_EQ(host_path("FILES\\NEW\\NEW.ZIP"), "files/New/NEW.ZIP");
}

TEST(HostPath, PrefersTheExactNameElseTheFirstInByteOrder) {
    TempDir dir;
    write_file(dir / "game.zip", "1");
    write_file(dir / "Game.zip", "2");
    write_file(dir / "GAME.ZIP", "3");
    ChangeDir here(dir.path);
    EXPECT_EQ(host_path("game.zip"), "game.zip");
    EXPECT_EQ(host_path("Game.zip"), "Game.zip");
    EXPECT_EQ(host_path("gAME.zIP"), "GAME.ZIP");
}

TEST(HostPath, LooksUpTheComponentsOfANativeAbsolutePath) {
    TempDir dir;
    fs::create_directories(dir / "Area");
    write_file(dir / "Area" / "files.bbs", "x");
    std::string root = dir.path.string();
    EXPECT_EQ(host_path(root + "/AREA/FILES.BBS"), root + "/Area/files.bbs");
    EXPECT_EQ(host_path(root + "\\area\\"), root + "/Area/");
}

TEST(HostPath, TakesADriveThroughTheEntryOfThatNameInTheCurrentDirectory) {
    TempDir board;
    TempDir drive;
    fs::create_directories(drive / "Files");
    write_file(drive / "Files" / "game.zip", "PK");
    fs::create_directory_symlink(drive.path, board / "C:");
    ChangeDir here(board.path);
    EXPECT_EQ(host_path("C:\\FILES\\GAME.ZIP"), "C:/Files/game.zip");
    EXPECT_TRUE(fs::exists(host_path("C:\\FILES\\GAME.ZIP")));
    EXPECT_EQ(host_path("c:\\files\\"), "C:/Files/");
    EXPECT_EQ(host_path("C:FILES"), "C:/Files");
    EXPECT_EQ(host_path("C:"), "C:");
    // Another drive has no entry and is dropped.
    EXPECT_EQ(host_path("D:\\FILES\\"), "/FILES/");
}

TEST(HostPath, FindsALowerCaseDriveEntryLikeAnyOtherName) {
    TempDir board;
    TempDir drive;
    write_file(drive / "UPLOAD.ZIP", "PK");
    fs::create_directory_symlink(drive.path, board / "c:");
    ChangeDir here(board.path);
    EXPECT_EQ(host_path("C:\\upload.zip"), "c:/UPLOAD.ZIP");
}

TEST(HostPath, DropsADriveThatHasNoEntry) {
    TempDir dir;
    write_file(dir / "game.zip", "PK");
    ChangeDir here(dir.path);
    EXPECT_EQ(host_path("C:\\FILES\\"), "/FILES/");
    EXPECT_EQ(host_path("C:GAME.ZIP"), "game.zip");
    EXPECT_EQ(host_path("C:"), ".");
}

struct DotsCase {
    const char* dos_path;
    const char* host;
};

// "." is dropped and ".." goes back one directory, as DOS resolves them before any lookup:
// at a drive's root or a path's leading separator ".." stays there, so a path of a drive
// never leaves the directory its link names; a relative path climbs from the current one.
TEST(HostPath, ResolvesDotsAsDosDoesAndNeverClimbsAboveARoot) {
    BoardWithDrive board;
    const TempDir& drive = board.drive;
    fs::create_directories(drive / "Files" / "New");
    fs::create_directories(drive / "Etc");
    write_file(drive / "Etc" / "passwd", "the drive's own");
    const DotsCase cases[] = {
        {"C:\\FILES\\..\\..\\..\\..\\etc\\passwd", "C:/Etc/passwd"},
        {"C:\\FILES\\..\\..\\ETC\\PASSWD", "C:/Etc/passwd"},
        {"c:\\..\\FILES\\.\\NEW\\", "C:/Files/New/"},
        {"C:..\\..\\ETC", "C:/Etc"},
        {"C:\\..", "C:/"},
        {"C:\\FILES\\NEW\\..\\..\\..\\", "C:/"},
        {"\\..\\..\\tmp\\x", "/tmp/x"},
        {"D:\\..\\..\\etc", "/etc"},
        {"/../../etc/", "/etc/"},
        {"..\\OTHER\\GAME.ZIP", "../Other/GAME.ZIP"},
        {"C:\\FILES\\..\\..\\..\\FILES\\NEW\\..\\GAME.ZIP", "C:/Files/GAME.ZIP"},
        {"SUB\\..\\..\\OTHER", "../Other"},
        {"..\\..\\x", "../../x"},
        {"SUB\\..", "."},
        {".\\CONFIG.RA", "CONFIG.RA"},
    };
    for (const DotsCase& c : cases) EXPECT_EQ(host_path(c.dos_path), c.host) << c.dos_path;
    EXPECT_EQ(read_text(host_path("C:\\FILES\\..\\..\\..\\..\\etc\\passwd")), "the drive's own");
}

// A name from a BBS file may hold a NUL; the path ends there, as it did on DOS, so what
// follows it never takes part and a component "..<NUL>" is no way off the drive.
TEST(HostPath, EndsAPathAtItsFirstNul) {
    BoardWithDrive board;
    fs::create_directories(board.drive / "Files");
    using namespace std::string_view_literals;
    EXPECT_EQ(host_path("C:\\x\\..\\..\0\\x"sv), "C:/");
    EXPECT_EQ(host_path("C:\\FILES\0\\..\\..\\etc"sv), "C:/Files");
    EXPECT_EQ(host_path("\0C:\\FILES"sv), "");
}

struct WrittenCase {
    const char* dos_path;
    const char* written;     // the path as written, dots resolved, drive through its link
    bool exists_as_written;  // on the tree below
};

// A file is opened at its written path first; that is sound only where the written path, when
// it exists, is the very path the look-up would give, drive and dots and case twins included.
TEST(WrittenHostPath, IsWhatTheLookUpGivesWheneverItExists) {
    BoardWithDrive board;
    const TempDir& drive = board.drive;
    fs::create_directories(drive / "FILES" / "New");
    fs::create_directories(drive / "files");
    fs::create_directories(drive / "etc");
    write_file(drive / "FILES" / "GAME.ZIP", "exact");
    write_file(drive / "FILES" / "game.zip", "twin");
    write_file(drive / "etc" / "passwd", "the drive's own");
    const WrittenCase cases[] = {
        {"C:\\FILES\\GAME.ZIP", "C:/FILES/GAME.ZIP", true},
        {"C:\\FILES\\game.zip", "C:/FILES/game.zip", true},
        {"C:\\FILES\\Game.Zip", "C:/FILES/Game.Zip", false},
        {"C:\\Files\\GAME.ZIP", "C:/Files/GAME.ZIP", false},
        {"C:\\FILES\\..\\..\\..\\etc\\passwd", "C:/etc/passwd", true},
        {"C:..\\etc\\.\\passwd", "C:/etc/passwd", true},
        {"C:\\FILES\\GAME.ZIP\\..\\..\\etc\\passwd", "C:/etc/passwd", true},
        {"C:\\FILES\\New\\", "C:/FILES/New/", true},
        {"c:\\FILES\\GAME.ZIP", "c:/FILES/GAME.ZIP", false},
        {"D:\\..\\etc\\passwd", "D:/etc/passwd", false},
        {"..\\Other", "../Other", true},
    };
    for (const WrittenCase& c : cases) {
        EXPECT_EQ(written_host_path(c.dos_path), c.written) << c.dos_path;
        EXPECT_EQ(fs::exists(fs::symlink_status(c.written)), c.exists_as_written) << c.dos_path;
        if (c.exists_as_written) {
            EXPECT_EQ(host_path(c.dos_path), c.written) << c.dos_path;
        }
    }
    // A path that names no component is left to the look-up; one ends at its first NUL.
    using namespace std::string_view_literals;
    EXPECT_EQ(written_host_path("C:\\FILES\\..\\..\0\\etc"sv), "");
    EXPECT_EQ(written_host_path("C:\\FILES\0\\..\\..\\etc"sv), "C:/FILES");
    EXPECT_EQ(written_host_path("C:\\"), "");
    EXPECT_EQ(written_host_path(""), "");
}

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

TEST(SplitDosPath, SplitsDriveDirectoryNameAndExtensionAsDosDoes) {
    const SplitCase cases[] = {
        {"C:\\FILES\\GAME.ZIP", "C:", "\\FILES\\", "GAME", ".ZIP"},
        {"GAME.ZIP", "", "", "GAME", ".ZIP"},
        {"README", "", "", "README", ""},
        {"C:\\FILES\\", "C:", "\\FILES\\", "", ""},
        {"C:README.", "C:", "", "README", "."},
        {"/home/bbs/files/game.tar.gz", "", "/home/bbs/files/", "game.tar", ".gz"},
        {"FILES\\V1.0/README", "", "FILES\\V1.0/", "README", ""},
        {"UP\\.profile", "", "UP\\", "", ".profile"},
        {"..\\..", "", "..\\..", "", ""},
        {"C:.", "C:", ".", "", ""},
        {"\\:GAME.ZIP", "\\:", "", "GAME", ".ZIP"},
        {"", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        DosPathParts parts = split_dos_path(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
        // The searches take the name from where it begins, the drive and directory before it.
        const std::string_view path = c.path;
        EXPECT_EQ(path.substr(0, dos_name_at(path)), parts.drive + parts.directory) << c.path;
        EXPECT_EQ(path.substr(dos_name_at(path)), parts.name + parts.extension) << c.path;
    }
}

TEST(DosPathSeparators, CountSlashLikeBackslash) {
    EXPECT_TRUE(is_path_separator('\\'));
    EXPECT_TRUE(is_path_separator('/'));
    EXPECT_FALSE(is_path_separator(':'));
    EXPECT_TRUE(ends_with_separator("C:\\FILES\\"));
    EXPECT_TRUE(ends_with_separator("/home/bbs/files/"));
    EXPECT_FALSE(ends_with_separator("C:"));
    EXPECT_FALSE(ends_with_separator(""));
}

struct SameCase {
    const char* a;
    const char* b;
    bool same;
};

TEST(SameDosPath, ComparesWithoutRegardToCaseOrKindOfSeparator) {
    const SameCase cases[] = {
        {"C:\\FILES\\", "c:\\files\\", true},
        {"C:\\FILES\\", "C:/FILES/", true},
        {"/bbs/Files/", "\\BBS\\FILES\\", true},
        {"C:\\FILES", "C:\\FILES\\", false},
        {"C:\\FILES\\", "C:\\FILEZ\\", false},
        {"AB", "A\\", false},
        {"", "", true},
    };
    for (const SameCase& c : cases) {
        EXPECT_EQ(same_dos_path(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(WithoutDotComponents, ResolvesDotsAsTheLookUpDoesWithoutLookingAnythingUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\FILES\\UPLOADS\\", "C:\\FILES\\UPLOADS\\"},
        {"C:\\FILES\\.\\UPLOADS\\", "C:\\FILES\\UPLOADS\\"},
        {"C:\\FILES\\OLD\\..\\UPLOADS\\", "C:\\FILES\\UPLOADS\\"},
        {"C:\\FILES\\..\\..\\ETC\\", "C:\\ETC\\"},  // never above the drive's root
        {"C:\\FILES\\..\\", "C:\\"},
        {"C:FILES\\", "C:\\FILES\\"},  // a drive's path begins at its root
        {"c:/files/./up/", "c:\\files\\up\\"},
        {"/srv/../../bbs/", "\\bbs\\"},
        {"UP\\..\\..\\FILES\\", "..\\FILES\\"},  // a relative path climbs out of where it is
        {".\\", ""},
        {"", ""},
    };
    for (auto [path, resolved] : cases) {
        EXPECT_EQ(without_dot_components(path), resolved) << path;
    }
}

TEST(SameDosDirectory, IsTheSamePathOnceDotsAreResolved) {
    const SameCase cases[] = {
        {"C:\\UPLOAD\\..\\UPLOAD\\", "c:\\upload\\", true},
        {"C:\\UPLOAD\\.\\", "C:/UPLOAD/", true},
        {"C:\\UPLOAD\\SUB\\..\\", "C:\\UPLOAD\\SUB\\", false},
        {"C:\\UPLOAD", "C:\\UPLOAD\\", false},
        {".\\", "", true},
        // Paths that resolve to themselves are compared as they stand; the others once resolved.
        {"C:\\FILES\\UP\\", "c:/files/up/", true},
        {"C:\\FILES\\UP\\", "C:\\FILES\\UPX\\", false},
        {"C:\\FILES\\\\UP\\", "C:\\FILES\\UP\\", true},
        {"C:FILES\\", "c:\\files\\", true},
        {"C:", "C:\\", true},
        {"\\\\BBS\\", "\\BBS\\", true},
        {"C:\\UP\\.HIDDEN\\", "C:\\UP\\.HIDDEN\\", true},
        {"C:\\UP\\..HIDDEN\\", "C:\\UP\\", false},
    };
    for (const SameCase& c : cases) {
        EXPECT_EQ(same_dos_directory(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}
