#include "host/dos_copy_batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console.h"
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

#include <cstdio>
#include <filesystem>
#include <optional>

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// What a run of the batch showed on the local screen, and the files it says it copied.
struct BatchRun {
    std::string screen;
    int copied = 0;
};

// The local screen's lines of one command: the command as the batch holds it, then how it went.
std::string shown(std::string_view command, std::string_view outcome) {
    return std::string(command) + "\n" + std::string(outcome) + "\n";
}
constexpr std::string_view one_copied = "        1 file(s) copied";

// Runs the batch with standard output caught in a file; gives what reached the local screen.
BatchRun run_showing(std::string_view batch_path) {
    TempDir screen_dir;
    fs::path screen = screen_dir / "screen.txt";
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int capture = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(capture, 0);
    dup2(capture, STDOUT_FILENO);
    close(capture);
    int copied = run_copy_batch(batch_path);
    console_flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return {read_text(screen), copied};
}

Bytes every_byte_twice() {
    Bytes bytes;
    for (int round = 0; round < 2; ++round) {
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

std::vector<std::string> entries_of(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// The board as a request leaves it: a drive linked to a folder of areas, a download directory.
struct Board {
    TempDir exchange;
    TempDir drive;
    Board() {
        fs::create_directories(drive / "Files");
        fs::create_directories(exchange / "dl");
        fs::create_directory_symlink(drive.path, exchange / "C:");
    }
};

// True when a new file can still be made in the directory.
bool takes_new_files(const fs::path& directory) {
    fs::path probe = directory / "probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

// Makes a directory take no new file while its files stay writable, for a scope: without
// write permission, or for a user whom that does not stop, immutable where the file system
// allows it.
struct NoNewFiles {
    fs::path directory;
    bool immutable = false;
    explicit NoNewFiles(const fs::path& dir) : directory(dir) {
        fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
#ifdef FS_IOC_SETFLAGS
        if (takes_new_files(directory)) immutable = set_immutable(true);
#endif
    }
    ~NoNewFiles() {
#ifdef FS_IOC_SETFLAGS
        if (immutable) set_immutable(false);
#endif
        fs::permissions(directory, fs::perms::owner_all);
    }
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;
#ifdef FS_IOC_SETFLAGS
    bool set_immutable(bool on) const {
        int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
#endif
};

struct stat status_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

}  // namespace

TEST(RunCopyBatch, CopiesEveryFileOfTheBatchExactlyIntoTheDirectory) {
    Board board;
    const Bytes game = every_byte_twice();
    write_file(board.drive / "Files" / "GAME.ZIP", game);
    write_file(board.drive / "Files" / "readme.txt", "line\r\n\x1a tail");
    // As the door writes it: each command after a line end, none after the last.
    write_file(board.exchange / "dwdolbin.bat",
               "\r\ncopy C:\\FILES\\GAME.ZIP DL\r\ncopy C:\\FILES\\readme.txt dl");
    ChangeDir here(board.exchange.path);
    BatchRun run = run_showing("DWDOLBIN.BAT");
    EXPECT_EQ(run.screen, shown("copy C:\\FILES\\GAME.ZIP DL", one_copied) +
                              shown("copy C:\\FILES\\readme.txt dl", one_copied));
    EXPECT_EQ(run.copied, 2);
    EXPECT_EQ(read_file(board.exchange / "dl" / "GAME.ZIP"), game);
    EXPECT_EQ(read_text(board.exchange / "dl" / "readme.txt"), "line\r\n\x1a tail");
    EXPECT_EQ(entries_of(board.exchange / "dl"), (Names{"GAME.ZIP", "readme.txt"}));
}

// A target already in the download directory is overwritten whole, under the name it has on
// disk: the existing entry of that name, whatever the case of the command, not a second beside it.
TEST(RunCopyBatch, OverwritesAnExistingTargetWhollyUnderItsNameOnDisk) {
    struct Case {
        const char* source;  // under the drive
        const char* source_bytes;
        const char* target;  // under the exchange directory, already there
        const char* old_bytes;
        const char* batch;
        const char* shown;  // the command as its words, one blank between each
    };
    const Case cases[] = {
        {"Files/game.zip", "PK new", "dl/GAME.ZIP", "PK old and longer",
         "COPY C:\\files\\GAME.ZIP DL\\\r\n", "COPY C:\\files\\GAME.ZIP DL\\"},
        {"Files/doom.zip", "short", "dl/dolbin.dwl", "a much longer file from the last call",
         "\r\nCopy C:\\FILES\\DOOM.ZIP  DL\\DOLBIN.DWL", "Copy C:\\FILES\\DOOM.ZIP DL\\DOLBIN.DWL"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.batch);
        Board board;
        write_file(board.drive / each.source, each.source_bytes);
        write_file(board.exchange / each.target, each.old_bytes);
        write_file(board.exchange / "dwdolbin.bat", each.batch);
        ChangeDir here(board.exchange.path);
        EXPECT_EQ(run_showing("dwdolbin.bat").screen, shown(each.shown, one_copied));
        fs::path target = board.exchange / each.target;
        EXPECT_EQ(entries_of(target.parent_path()), (Names{target.filename().string()}));
        EXPECT_EQ(read_text(target), each.source_bytes);
    }
}

TEST(RunCopyBatch, CopiesIntoTheCurrentDirectoryWithoutATarget) {
    Board board;
    write_file(board.drive / "Files" / "Doc.ALL", "documents");
    write_file(board.exchange / "dwdolbin.bat", "copy c:\\files\\DOC.ALL\r\n");
    ChangeDir here(board.exchange.path);
    EXPECT_EQ(run_showing("dwdolbin.bat").copied, 1);
    EXPECT_EQ(read_text(board.exchange / "Doc.ALL"), "documents");
}

TEST(RunCopyBatch, ReadsACommandLongerThanOnePiece) {
    Board board;
    write_file(board.drive / "Files" / "long.zip", "PK");
    std::string deep = "C:\\FILES";
    for (int i = 0; i < 100; ++i) deep += "\\.";
    write_file(board.exchange / "dwdolbin.bat", "\r\ncopy " + deep + "\\LONG.ZIP dl\r\n");
    ChangeDir here(board.exchange.path);
    EXPECT_EQ(run_showing("dwdolbin.bat").copied, 1);
    EXPECT_EQ(read_text(board.exchange / "dl" / "long.zip"), "PK");
}

// A copy line whose paths climb with ".." stays on the drive, for the source and the target.
TEST(RunCopyBatch, NeverReachesAFileOutsideTheDriveThroughDots) {
    Board board;
    ASSERT_TRUE(fs::exists("/etc/passwd"));
    write_file(board.drive / "GAME.ZIP", "the drive's game");
    write_file(board.exchange / "dwdolbin.bat",
               "\r\ncopy C:\\FILES\\..\\..\\..\\..\\etc\\passwd dl"
               "\r\ncopy C:\\FILES\\..\\..\\..\\..\\GAME.ZIP dl"
               "\r\ncopy C:\\FILES\\..\\GAME.ZIP C:\\..\\..\\..\\..\\..\\COPY.ZIP");
    ChangeDir here(board.exchange.path);
    BatchRun run = run_showing("dwdolbin.bat");
    EXPECT_NE(run.screen.find("Cannot find the file C:\\FILES\\..\\..\\..\\..\\etc\\passwd\n"),
              std::string::npos)
        << run.screen;
    EXPECT_EQ(run.copied, 2);
    EXPECT_EQ(entries_of(board.exchange / "dl"), (Names{"GAME.ZIP"}));
    EXPECT_EQ(read_text(board.exchange / "dl" / "GAME.ZIP"), "the drive's game");
    EXPECT_EQ(read_text(board.drive / "COPY.ZIP"), "the drive's game");
}

TEST(RunCopyBatch, ReportsAMissingSourceInOneLineAndGoesOn) {
    Board board;
    write_file(board.drive / "Files" / "b.zip", "B");
    ASSERT_EQ(mkfifo((board.drive / "Files" / "PIPE.ZIP").c_str(), 0600), 0);
    write_file(board.exchange / "dwdolbin.bat",
               "\r\ncopy C:\\FILES\\A.ZIP dl\r\ncopy C:\\FILES dl\r\ncopy C:\\FILES\\PIPE.ZIP dl"
               "\r\ncopy C:\\FILES\\B.ZIP dl");
    ChangeDir here(board.exchange.path);
    BatchRun run = run_showing("dwdolbin.bat");
    EXPECT_EQ(run.screen,
              shown("copy C:\\FILES\\A.ZIP dl", "Cannot find the file C:\\FILES\\A.ZIP") +
                  shown("copy C:\\FILES dl", "Cannot find the file C:\\FILES") +
                  shown("copy C:\\FILES\\PIPE.ZIP dl", "Cannot find the file C:\\FILES\\PIPE.ZIP") +
                  shown("copy C:\\FILES\\B.ZIP dl", one_copied));
    EXPECT_EQ(run.copied, 1);
    EXPECT_EQ(entries_of(board.exchange / "dl"), (Names{"b.zip"}));
}

TEST(RunCopyBatch, ReportsEveryOtherLineInOneLineAndSkipsEmptyOnes) {
    Board board;
    write_file(board.drive / "Files" / "b.zip", "B");
    write_file(board.exchange / "dwdolbin.bat",
               "\r\n   \r\ndel C:\\FILES\\B.ZIP\r\ncopy\r\ncopy a b c\r\nxcopy a b\r\n"
               "\r\ncopy C:\\FILES\\B.ZIP dl\r\n");
    ChangeDir here(board.exchange.path);
    EXPECT_EQ(run_showing("dwdolbin.bat").screen,
              shown("del C:\\FILES\\B.ZIP", "Bad command or file name: del C:\\FILES\\B.ZIP") +
                  shown("copy", "Required parameter missing: copy") +
                  shown("copy a b c", "Too many parameters: copy a b c") +
                  shown("xcopy a b", "Bad command or file name: xcopy a b") +
                  shown("copy C:\\FILES\\B.ZIP dl", one_copied));
    EXPECT_EQ(read_text(board.exchange / "dl" / "b.zip"), "B");
    EXPECT_TRUE(fs::exists(board.drive / "Files" / "b.zip"));
}

TEST(RunCopyBatch, ReportsAMissingBatchFile) {
    TempDir dir;
    ChangeDir here(dir.path);
    BatchRun run = run_showing("DWDOLBIN.BAT");
    EXPECT_EQ(run.screen, "Cannot find the batch file DWDOLBIN.BAT\n");
    EXPECT_EQ(run.copied, 0);
}

TEST(RunCopyBatch, ReportsATargetThatCannotBeWritten) {
    Board board;
    write_file(board.drive / "Files" / "b.zip", "B");
    write_file(board.exchange / "dwdolbin.bat", "copy C:\\FILES\\B.ZIP NODIR\\B.ZIP\r\n");
    ChangeDir here(board.exchange.path);
    EXPECT_EQ(run_showing("dwdolbin.bat").screen,
              shown("copy C:\\FILES\\B.ZIP NODIR\\B.ZIP",
                    "Cannot copy C:\\FILES\\B.ZIP to NODIR\\B.ZIP"));
    EXPECT_FALSE(fs::exists(board.exchange / "NODIR"));
}

TEST(RunCopyBatch, LeavesTheTargetAsItWasWhenTheSourceCannotBeRead) {
    // The memory file of a process is a regular file whose first bytes cannot be read.
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc on this host";
    Board board;
    write_file(board.exchange / "dl" / "mem", "the old file");
    write_file(board.exchange / "dwdolbin.bat", "copy /proc/self/mem dl\r\n");
    ChangeDir here(board.exchange.path);
    EXPECT_EQ(run_showing("dwdolbin.bat").screen,
              shown("copy /proc/self/mem dl", "Cannot copy /proc/self/mem to dl"));
    EXPECT_EQ(entries_of(board.exchange / "dl"), (Names{"mem"}));
    EXPECT_EQ(read_text(board.exchange / "dl" / "mem"), "the old file");
}

// Where the target's directory takes no new file the copy is written over the target in
// place: the last caller's file of that name must not be what this caller is sent.
TEST(RunCopyBatch, OverwritesATargetInPlaceWhereItsDirectoryTakesNoNewFile) {
    Board board;
    write_file(board.drive / "Files" / "doom.zip", "short");
    write_file(board.drive / "Files" / "new.zip", "new");
    write_file(board.exchange / "dl" / "dolbin.dwl", "a much longer file from the last call");
    fs::permissions(board.exchange / "dl" / "dolbin.dwl",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_file(board.exchange / "dwdolbin.bat",
               "\r\ncopy C:\\FILES\\DOOM.ZIP DL\\DOLBIN.DWL\r\ncopy C:\\FILES\\NEW.ZIP DL");
    ChangeDir here(board.exchange.path);
    {
        NoNewFiles locked(board.exchange / "dl");
        if (takes_new_files(board.exchange / "dl")) {
            GTEST_SKIP() << "no way to keep new files out of a directory here";
        }
        BatchRun run = run_showing("dwdolbin.bat");
        EXPECT_EQ(run.screen,
                  shown("copy C:\\FILES\\DOOM.ZIP DL\\DOLBIN.DWL", one_copied) +
                      shown("copy C:\\FILES\\NEW.ZIP DL", "Cannot copy C:\\FILES\\NEW.ZIP to DL"));
        EXPECT_EQ(run.copied, 1);
    }
    EXPECT_EQ(entries_of(board.exchange / "dl"), (Names{"dolbin.dwl"}));
    EXPECT_EQ(read_text(board.exchange / "dl" / "dolbin.dwl"), "short");
    EXPECT_EQ(status_of(board.exchange / "dl" / "dolbin.dwl").st_mode & 07777, 0640u);
    EXPECT_EQ(status_of(board.exchange / "dl" / "dolbin.dwl").st_mtim.tv_sec,
              status_of(board.drive / "Files" / "doom.zip").st_mtim.tv_sec);
}

struct OntoItselfCase {
    const char* name;
    const char* line;  // the batch's one command
    const char* shown;
};

// However the same file is named twice, its copy onto itself is refused in one line and the
// file stays as it was, its contents, mode, date and inode alike.
TEST(RunCopyBatch, RefusesToCopyAFileOntoItself) {
    const OntoItselfCase cases[] = {
        {"same name", "copy DL\\GAME.ZIP DL\\GAME.ZIP", "DL\\GAME.ZIP"},
        {"other case", "copy dl\\game.zip C:\\..\\DL\\Game.Zip", "dl\\game.zip"},
        {"its own directory", "copy DL\\GAME.ZIP DL\\", "DL\\GAME.ZIP"},
        {"its directory by dots", "copy DL\\GAME.ZIP DL\\..\\DL", "DL\\GAME.ZIP"},
        {"symbolic link as source", "copy DL\\LINK.ZIP DL\\GAME.ZIP", "DL\\LINK.ZIP"},
        {"symbolic link as target", "copy DL\\GAME.ZIP DL\\LINK.ZIP", "DL\\GAME.ZIP"},
        {"hard link", "copy DL\\HARD.ZIP DL\\GAME.ZIP", "DL\\HARD.ZIP"},
        {"no target in its directory", "copy GAME.ZIP", "GAME.ZIP"},
    };
    for (const OntoItselfCase& c : cases) {
        Board board;
        fs::path game = board.exchange / "dl" / "GAME.ZIP";
        write_file(game, "the file");
        fs::permissions(game, fs::perms::owner_read | fs::perms::group_read);
        fs::create_symlink("GAME.ZIP", board.exchange / "dl" / "LINK.ZIP");
        fs::create_hard_link(game, board.exchange / "dl" / "HARD.ZIP");
        // The drive's root holds the download directory too, for the spelling through C:.
        fs::create_directory_symlink(board.exchange / "dl", board.drive / "DL");
        write_file(board.exchange / "dwdolbin.bat", std::string("\r\n") + c.line);
        struct stat before = status_of(game);
        fs::path from = std::string_view(c.name) == "no target in its directory"
                            ? board.exchange / "dl"
                            : board.exchange.path;
        if (from != board.exchange.path)
            fs::copy_file(board.exchange / "dwdolbin.bat", from / "dwdolbin.bat");
        ChangeDir here(from);
        BatchRun run = run_showing("dwdolbin.bat");
        EXPECT_EQ(run.screen,
                  shown(c.line, std::string("File cannot be copied onto itself: ") + c.shown))
            << c.name;
        EXPECT_EQ(run.copied, 0) << c.name;
        struct stat after = status_of(game);
        EXPECT_EQ(read_text(game), "the file") << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        EXPECT_TRUE(fs::is_symlink(board.exchange / "dl" / "LINK.ZIP")) << c.name;
    }
}

// The download directory on a small disk of its own, for a copy that meets a full disk.
struct FullDiskBoard {
    SmallDisk disk{64 * 1024};
    Board board;
    FullDiskBoard() {
        if (!disk.mounted) return;
        fs::remove(board.exchange / "dl");
        fs::create_directory_symlink(disk.path(), board.exchange / "dl");
        write_file(board.drive / "Files" / "BIG.ZIP", std::string(128 * 1024, 'b'));
    }
};

// A full disk is no reason to write over the old target in place: the copy beside it fails and
// the target the last caller got stays whole, with no work file left.
TEST(RunCopyBatch, KeepsTheOldTargetWholeWhenTheDiskIsFull) {
    FullDiskBoard full;
    SKIP_UNLESS_MOUNTED(full.disk);
    write_file(full.disk / "BIG.ZIP", "the last caller's file");
    full.disk.fill();
    write_file(full.board.exchange / "dwdolbin.bat", "\r\ncopy C:\\FILES\\BIG.ZIP dl");
    ChangeDir here(full.board.exchange.path);
    BatchRun run = run_showing("dwdolbin.bat");
    EXPECT_EQ(run.screen,
              shown("copy C:\\FILES\\BIG.ZIP dl", "Cannot copy C:\\FILES\\BIG.ZIP to dl"));
    EXPECT_EQ(run.copied, 0);
    EXPECT_EQ(entries_of(full.disk.path()), (Names{"BIG.ZIP", "FILLER"}));
    EXPECT_EQ(read_text(full.disk / "BIG.ZIP"), "the last caller's file");
}

// Where the directory takes no new file and the copy in place cannot be finished, no part of
// the copy stays under the target's name to be sent as if it were the file.
TEST(RunCopyBatch, LeavesNoPartOfACopyInPlaceThatCannotBeFinished) {
    FullDiskBoard full;
    SKIP_UNLESS_MOUNTED(full.disk);
    fs::path target = full.disk / "dolbin.dwl";
    write_file(target, "the last caller's file");
    full.disk.fill();
    write_file(full.board.exchange / "dwdolbin.bat", "\r\ncopy C:\\FILES\\BIG.ZIP dl\\dolbin.dwl");
    ChangeDir here(full.board.exchange.path);
    BatchRun run;
    {
        NoNewFiles locked(full.disk.path());
        if (takes_new_files(full.disk.path())) {
            GTEST_SKIP() << "no way to keep new files out of a directory here";
        }
        run = run_showing("dwdolbin.bat");
    }
    EXPECT_EQ(run.screen, shown("copy C:\\FILES\\BIG.ZIP dl\\dolbin.dwl",
                                "Cannot copy C:\\FILES\\BIG.ZIP to dl\\dolbin.dwl"));
    EXPECT_EQ(run.copied, 0);
    // The directory kept the name, so the target is left empty.
    EXPECT_EQ(read_text(target), "");
}

// A link where the copy goes is replaced by the copy, or, where the directory takes no new
// file, refused; the file it points to outside the download directory is never written.
TEST(RunCopyBatch, NeverWritesThroughALinkInTheTargetsPlace) {
    for (bool no_new_files : {false, true}) {
        SCOPED_TRACE(no_new_files ? "directory takes no new file" : "directory takes new files");
        Board board;
        TempDir outside;
        write_file(outside / "passwd", "the system's own");
        write_file(board.drive / "Files" / "GAME.ZIP", "the game");
        fs::create_symlink(outside / "passwd", board.exchange / "dl" / "GAME.ZIP");
        write_file(board.exchange / "dwdolbin.bat", "\r\ncopy C:\\FILES\\GAME.ZIP dl");
        ChangeDir here(board.exchange.path);
        BatchRun run;
        {
            std::optional<NoNewFiles> locked;
            if (no_new_files) {
                locked.emplace(board.exchange / "dl");
                if (takes_new_files(board.exchange / "dl")) {
                    GTEST_SKIP() << "no way to keep new files out of a directory here";
                }
            }
            run = run_showing("dwdolbin.bat");
        }
        EXPECT_EQ(read_text(outside / "passwd"), "the system's own");
        fs::path target = board.exchange / "dl" / "GAME.ZIP";
        if (no_new_files) {
            EXPECT_EQ(run.screen, shown("copy C:\\FILES\\GAME.ZIP dl",
                                        "Cannot copy C:\\FILES\\GAME.ZIP to dl"));
            EXPECT_TRUE(fs::is_symlink(target));
        } else {
            EXPECT_EQ(run.screen, shown("copy C:\\FILES\\GAME.ZIP dl", one_copied));
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(read_text(target), "the game");
        }
    }
}
