// Logs that doors of several nodes append to at once: every line lands whole, and a line that
// a full disk cannot take whole leaves no part of itself.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "host/file_text.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int writers = 4;
constexpr int lines_per_writer = 150;
constexpr std::size_t line_chars = 9000;  // longer than a stream's buffer, so no luck helps

// The line a writer appends: its number and the line's, then one letter of its own to the end.
std::string line_of(int writer, int line) {
    std::string text = std::to_string(writer) + ":" + std::to_string(line) + ":";
    text.resize(line_chars - 1, static_cast<char>('a' + writer));
    return text + "\n";
}

TEST(AppendedLines, LinesAppendedByManyProgramsAtOnceNeverInterleave) {
    TempDir dir;
    ChangeDir in_dir{dir.path};
    pid_t children[writers];
    for (int writer = 0; writer < writers; ++writer) {
        children[writer] = fork();
        ASSERT_GE(children[writer], 0);
        if (children[writer] == 0) {
            std::optional<TextFile> log = open_text("SHARED.LOG", "a+");
            bool all = log.has_value();
            for (int line = 0; all && line < lines_per_writer; ++line) {
                all = write_text(*log, line_of(writer, line));
            }
            _exit(all ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string text = read_text(dir / "SHARED.LOG");
    std::map<std::string, int> seen;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the log ends with a whole line";
        ++seen[text.substr(at, end - at) + "\n"];
        at = end + 2;
    }
    for (int writer = 0; writer < writers; ++writer) {
        for (int line = 0; line < lines_per_writer; ++line) {
            std::string expected = line_of(writer, line);
            EXPECT_EQ(seen[expected], 1) << "line " << line << " of writer " << writer;
            seen.erase(expected);
        }
    }
    EXPECT_TRUE(seen.empty()) << seen.size() << " lines no writer wrote";
}

// A line of each of the door's logs, as the door writes it.
struct LogLine {
    const char* log;
    std::string line;
};

const LogLine log_lines[] = {
    {"newupl.log", "GOOD.TXT \t Jane Uploader                        Sat Dec 19 2026\n"},
    {"radupli.log", "BAD.EXE\tJane Uploader                        refused Sat Dec 19 2026\n"},
    {"xferdwl.log", "    GAME1.ZIP -                        Jane Uploader Sat Dec 19 2026\n"},
};

// How much of the line the full disk still takes: the room left in the log's last page.
struct FullDisk {
    const char* what;
    std::size_t room_bytes;
};

const FullDisk full_disks[] = {
    {"the disk takes the line's first bytes", 10},
    {"the disk takes no byte", 0},
};

// The line with DOS line ends, as it lies in the file.
std::string on_disk(const std::string& line) {
    std::string bytes;
    for (char c : line) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
}

// What the log holds behind its old bytes, which must be there unchanged.
std::string after_old(const std::filesystem::path& log, const std::string& old) {
    const std::string now = read_text(log);
    EXPECT_EQ(now.substr(0, old.size()), old) << "the old bytes";
    return now.size() > old.size() ? now.substr(old.size()) : "";
}

TEST(AppendedLines, ALineAFullDiskCannotTakeWholeLeavesTheLogAsItWas) {
    for (const LogLine& each : log_lines) {
        for (const FullDisk& full : full_disks) {
            SCOPED_TRACE(std::string(each.log) + ": " + full.what);
            SmallDisk disk(64 * 1024);
            SKIP_UNLESS_MOUNTED(disk);
            ChangeDir in_disk{disk.path()};
            const std::string old = whole_lines(disk_page_bytes() - full.room_bytes);
            write_file(disk / each.log, old);
            std::optional<TextFile> log = open_text(each.log, "a+");
            ASSERT_TRUE(log);
            disk.fill();
            ASSERT_EQ(disk.bytes_free(), 0u);

            EXPECT_FALSE(write_text(*log, each.line)) << "the line is missing";
            EXPECT_EQ(after_old(disk / each.log, old), "") << "the log keeps its old bytes exactly";

            // Once there is room again, the next line starts at a line's start.
            std::filesystem::remove(disk / "FILLER");
            EXPECT_TRUE(write_text(*log, each.line));
            EXPECT_EQ(after_old(disk / each.log, old), on_disk(each.line));
        }
    }
}

}  // namespace
