// Logs that doors of several nodes append to at once: every line lands whole.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "host/text_files.h"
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

}  // namespace
