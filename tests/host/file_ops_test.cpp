#include "host/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<fs::path, std::string>;

// A directory with a source, an old target and a neighbour named as a fixed work name would be.
struct CopyScene {
    TempDir dir;
    fs::path source = dir / "SOURCE.DAT";
    fs::path target = dir / "TARGET.DAT";
    CopyScene() {
        write_file(source, std::string_view("new\r\nbytes\x1a\0tail", 16));
        write_file(target, "old target");
        write_file(dir / "TARGET.DAT.new", "someone else's file");
        // A date the copy can only have from the source.
        timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    }
};

// The copy replaces the target whole with the source's bytes and date; no other file of the
// directory is touched, and no work file is left behind.
TEST(CopyBeside, ReplacesTheTargetWholeAndTouchesNoOtherFile) {
    CopyScene scene;
    int source = open(scene.source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    struct stat status;
    ASSERT_EQ(fstat(source, &status), 0);
    EXPECT_EQ(copy_beside(source, status, scene.target.string()), BesideCopy::copied);
    close(source);

    Tree expected{{"SOURCE.DAT", read_text(scene.source)},
                  {"TARGET.DAT", read_text(scene.source)},
                  {"TARGET.DAT.new", "someone else's file"}};
    EXPECT_EQ(tree_snapshot<std::string>(scene.dir.path), expected);
    struct stat copied;
    ASSERT_EQ(stat(scene.target.c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1'000'000'000);
}

// A source that cannot be read leaves the target as it was and no work file behind.
TEST(CopyBeside, LeavesTheTargetAsItWasWhenTheSourceCannotBeRead) {
    CopyScene scene;
    const Tree before = tree_snapshot<std::string>(scene.dir.path);
    int unreadable = open(scene.source.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(unreadable, 0);
    struct stat status;
    ASSERT_EQ(fstat(unreadable, &status), 0);
    EXPECT_EQ(copy_beside(unreadable, status, scene.target.string()), BesideCopy::failed);
    close(unreadable);
    EXPECT_EQ(tree_snapshot<std::string>(scene.dir.path), before);
}

// The work files of copies in a directory, by name.
std::vector<std::string> work_files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".copy-")) names.push_back(name);
    }
    return names;
}

// Copies the source given into the target in a child process that stays in the copy until it
// is killed: the source is a pipe that the test keeps open after a first block of bytes.
struct CopyToBeKilled {
    pid_t pid = -1;
    int feed = -1;  // the pipe's end the test writes
    explicit CopyToBeKilled(const fs::path& target) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        pid = fork();
        if (pid == 0) {
            close(ends[1]);
            struct stat status;
            fstat(ends[0], &status);
            _exit(copy_beside(ends[0], status, target.string()) == BesideCopy::copied ? 0 : 1);
        }
        close(ends[0]);
        feed = ends[1];
        EXPECT_EQ(write(feed, "half a copy", 11), 11);
    }
    // Kills the copy where it stands and waits for its end.
    void kill_now() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~CopyToBeKilled() {
        kill_now();
        close(feed);
    }
};

// Waits up to 5 s for a work file to appear in the directory; its name, or empty.
std::string wait_for_work_file(const fs::path& dir) {
    for (int tries = 0; tries < 500; ++tries) {
        std::vector<std::string> names = work_files_in(dir);
        if (!names.empty()) return names[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A killed copy leaves its work file; the next copy into the directory removes it. A work file
// whose copy still runs (in another door, at once) stays, and so does any other file.
TEST(CopyBeside, RemovesTheWorkFilesOfKilledCopiesAndNoOther) {
    CopyScene scene;
    write_file(scene.dir / ".copy-notours.txt", "someone's hidden file");
    int source = open(scene.source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    struct stat status;
    ASSERT_EQ(fstat(source, &status), 0);

    CopyToBeKilled copy(scene.dir / "OTHER.DAT");
    std::string left = wait_for_work_file(scene.dir.path);
    ASSERT_FALSE(left.empty()) << "the copy made no work file";
    EXPECT_EQ(copy_beside(source, status, scene.target.string()), BesideCopy::copied);
    EXPECT_TRUE(fs::exists(scene.dir / left)) << "the work file of a copy at work was removed";

    copy.kill_now();
    ASSERT_TRUE(fs::exists(scene.dir / left));
    ASSERT_EQ(lseek(source, 0, SEEK_SET), 0);
    EXPECT_EQ(copy_beside(source, status, scene.target.string()), BesideCopy::copied);
    close(source);
    EXPECT_TRUE(work_files_in(scene.dir.path) == std::vector<std::string>{".copy-notours.txt"});
    EXPECT_EQ(read_text(scene.target), read_text(scene.source));
    EXPECT_FALSE(fs::exists(scene.dir / "OTHER.DAT"));
}

// The duplicate holds the source's bytes under the new name, over what that name held, and a
// file named like a work file beside it stays as it was.
TEST(DuplicateFile, ReplacesTheNameAndLeavesItsNeighboursAlone) {
    CopyScene scene;
    ASSERT_TRUE(duplicate_file(scene.source.string(), scene.target.string()));
    Tree expected{{"SOURCE.DAT", read_text(scene.source)},
                  {"TARGET.DAT", read_text(scene.source)},
                  {"TARGET.DAT.new", "someone else's file"}};
    EXPECT_EQ(tree_snapshot<std::string>(scene.dir.path), expected);
}

// A file without any write permission is read-only whoever the door runs as, root included; a
// file someone may write, a directory and a missing name are not.
TEST(ReadOnlyFile, IsAFileWithoutWritePermission) {
    TempDir dir;
    ChangeDir in_dir{dir.path};
    write_file(dir / "LOCKED.DAT", "x");
    write_file(dir / "OWNER.DAT", "x");
    std::filesystem::create_directory(dir / "SUBDIR");
    namespace fs = std::filesystem;
    fs::permissions(dir / "LOCKED.DAT", fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(dir / "OWNER.DAT", fs::perms::owner_read | fs::perms::owner_write);
    const std::map<std::string, bool> cases = {
        {"LOCKED.DAT", true}, {"locked.dat", true},   {"OWNER.DAT", false},
        {"SUBDIR", false},    {"MISSING.DAT", false},
    };
    for (const auto& [name, read_only] : cases)
        EXPECT_EQ(is_read_only_file(name), read_only) << name;
}

}  // namespace
