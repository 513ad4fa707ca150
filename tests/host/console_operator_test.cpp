#include "host/console_operator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/console_replay.h"
#include "host/input_wait.h"
#include "host/programs.h"
#include "tests/support/operator_end.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A socket file with nobody listening on it, as a door that was killed leaves it.
void leave_stale_socket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// The door's side takes a waiting operator, at a look at the keys as it does between its polls.
void door_looks_at_keys() {
    local_key_waiting();
}

// Keys from the keyboard until count have come or two seconds have passed.
std::vector<int> collect_keys(std::size_t count) {
    std::vector<int> keys;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (local_key_waiting()) {
            keys.push_back(read_local_key());
        } else {
            wait_for_input(10, false);
        }
    }
    return keys;
}

// The door listening on an operator's socket in a directory of its own, for one test; at its
// end the screen and keyboard are standard output and input again.
class OperatorSocket : public ::testing::Test {
   protected:
    TempDir dir;
    fs::path path = dir / "operator";
    void SetUp() override { ASSERT_TRUE(console_listen_for_operator(path.string())); }
    void TearDown() override {
        console_stop_listening();
        console_show_on_terminal();
    }
};

}  // namespace

TEST(OperatorPath, IsUsableWhereNothingOrAStaleSocketIs) {
    TempDir dir;
    write_file(dir / "file", "a file of the BBS");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "elsewhere", dir / "link");
    ASSERT_NO_FATAL_FAILURE(leave_stale_socket(dir / "stale"));
    struct Case {
        fs::path path;
        bool usable;
    } cases[] = {
        {dir / "new", true},
        {dir / "stale", true},
        {dir / "file", false},
        {dir / "folder", false},
        {dir / "link", false},  // a link leads elsewhere: never followed, never replaced
        {dir / "no-such-folder" / "operator", false},
        {dir / "file" / "operator", false},
        {dir / std::string(120, 'n'), false},  // longer than a socket's address holds
    };
    for (const Case& each : cases) {
        EXPECT_EQ(operator_path_usable(each.path.string()), each.usable) << each.path;
    }
    EXPECT_FALSE(operator_path_usable(""));
    {
        ChangeDir into(dir.path);
        EXPECT_TRUE(operator_path_usable("operator")) << "a name in the current directory";
    }
    EXPECT_EQ(read_text(dir / "file"), "a file of the BBS") << "a look touches nothing";
}

TEST(OperatorPath, AnotherFileThereIsNeverReplacedByTheSocket) {
    TempDir dir;
    write_file(dir / "operator", "kept");
    EXPECT_FALSE(console_listen_for_operator((dir / "operator").string()));
    EXPECT_EQ(console_placed(), ScreenPlace::terminal);
    EXPECT_EQ(read_text(dir / "operator"), "kept");
}

// Made under the door's own umask, so a permissive one of the BBS gives nobody else a moment
// of access; the BBS's umask is its own again afterwards.
TEST(OperatorSocketFile, HasMode0600WhateverTheUmask) {
    TempDir dir;
    mode_t bbs_umask = umask(0);
    bool listening = console_listen_for_operator((dir / "operator").string());
    mode_t after = umask(bbs_umask);
    ASSERT_TRUE(listening);
    struct stat entry {};
    ASSERT_EQ(lstat((dir / "operator").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISSOCK(entry.st_mode));
    EXPECT_EQ(entry.st_mode & 07777, 0600u);
    EXPECT_EQ(after, 0u) << "the umask was not given back";
    console_stop_listening();
    console_show_on_terminal();
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "operator")));
}

TEST(OperatorSocketFile, AStaleSocketIsReplacedAndAnOperatorReachesTheDoor) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(leave_stale_socket(dir / "operator"));
    ASSERT_TRUE(console_listen_for_operator((dir / "operator").string()));
    OperatorEnd watcher(dir / "operator");
    door_looks_at_keys();
    EXPECT_TRUE(watcher.read_until(operator_fresh_screen)) << watcher.received;
    console_stop_listening();
    console_show_on_terminal();
    EXPECT_TRUE(watcher.read_to_end()) << "the operator's connection was not closed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "operator")));
}

// At the end only the door's own socket goes: what took its place at the path stays.
TEST(OperatorSocketFile, OnlyTheDoorsOwnSocketIsRemoved) {
    TempDir dir;
    ASSERT_TRUE(console_listen_for_operator((dir / "operator").string()));
    fs::remove(dir / "operator");
    write_file(dir / "operator", "another's");
    console_stop_listening();
    console_show_on_terminal();
    EXPECT_EQ(read_text(dir / "operator"), "another's");
}

TEST_F(OperatorSocket, AnOperatorGetsTheScreenSinceItsLastClearThenTheScreenLive) {
    console_write("an older screen");
    console_clear();
    console_write("the main screen \xc9\xcd\xbb");
    console_flush();
    OperatorEnd watcher(path);
    door_looks_at_keys();
    std::string screen =
        std::string(operator_fresh_screen) + "\x1b[2J\x1b[Hthe main screen \xc9\xcd\xbb";
    ASSERT_TRUE(watcher.read_until(screen)) << watcher.received;
    EXPECT_EQ(watcher.received, screen) << "the code page's bytes go as they are";

    console_write("live");
    console_goto(24, 1);
    console_put_text("name\x1b");
    console_flush();
    ASSERT_TRUE(watcher.read_until("name?"));
    EXPECT_EQ(watcher.received, screen + "live\x1b[24;1Hname?")
        << "the operator's screen is not a translating one";
}

// The bytes not yet flushed when an operator connects reach them once, in the screen so far.
TEST_F(OperatorSocket, BytesQueuedWhenTheOperatorConnectsComeOnce) {
    console_clear();
    console_write("queued");
    OperatorEnd watcher(path);
    door_looks_at_keys();
    console_flush();
    console_write("next");
    console_flush();
    ASSERT_TRUE(watcher.read_until("next"));
    EXPECT_EQ(watcher.received, std::string(operator_fresh_screen) + "\x1b[2J\x1b[Hqueuednext");
}

TEST_F(OperatorSocket, TheScreenSoFarIsAtMostTheLast64Kib) {
    console_clear();
    std::string text;
    for (int line = 0; text.size() < 3 * replay_limit_bytes; ++line)
        text += "line " + std::to_string(line) + "\r\n";
    console_write(text);
    console_flush();
    OperatorEnd watcher(path);
    door_looks_at_keys();
    std::string tail = text.substr(text.size() - replay_limit_bytes);
    ASSERT_TRUE(watcher.read_until(tail));
    EXPECT_EQ(watcher.received, std::string(operator_fresh_screen) + tail);
}

TEST_F(OperatorSocket, ASecondOperatorReplacesTheFirst) {
    console_clear();
    console_write("screen");
    OperatorEnd first(path);
    door_looks_at_keys();
    ASSERT_TRUE(first.read_until("screen"));
    OperatorEnd second(path);
    first.send("a");
    door_looks_at_keys();
    EXPECT_TRUE(first.read_to_end()) << "the first operator is still connected";
    EXPECT_TRUE(second.read_until(std::string(operator_fresh_screen) + "\x1b[2J\x1b[Hscreen"))
        << second.received;
    second.send("b");
    EXPECT_EQ(collect_keys(1), std::vector<int>{'b'}) << "the first operator's key is dropped";
    console_write("for the second");
    console_flush();
    EXPECT_TRUE(second.read_until("for the second"));
}

TEST_F(OperatorSocket, TheOperatorsKeysAreTheLocalKeyboard) {
    OperatorEnd watcher(path);
    door_looks_at_keys();
    watcher.send("\x1bOPq\x7f\x1b[13~\x03");
    EXPECT_EQ(collect_keys(7), (std::vector<int>{0, 59, 'q', 8, 0, 61, 3}));
    EXPECT_FALSE(local_key_waiting());
}

// An operator who leaves leaves no key and no end of input behind: the next one's keys count.
TEST_F(OperatorSocket, AfterAnOperatorLeavesNoKeyWaitsAndTheNextOnesKeysCome) {
    {
        OperatorEnd watcher(path);
        door_looks_at_keys();
        watcher.send("x");
        EXPECT_EQ(collect_keys(1), std::vector<int>{'x'});
    }
    EXPECT_FALSE(local_key_waiting());
    EXPECT_EQ(keyboard_poll_fd(), -1);
    EXPECT_EQ(read_local_key(), 0);
    OperatorEnd next(path);
    door_looks_at_keys();
    next.send("y");
    EXPECT_EQ(collect_keys(1), std::vector<int>{'y'});
}

// An operator who reads nothing loses bytes, and the door never waits for them; once the
// operator reads again, the next write brings the whole screen back, whatever was lost.
TEST_F(OperatorSocket, AnOperatorWhoReadsNothingNeverHoldsTheScreenAndGetsItWholeAfter) {
    console_clear();
    OperatorEnd watcher(path);
    door_looks_at_keys();
    std::string line(79, '#');
    line += "\n";
    for (int i = 0; i < 100'000; ++i) console_write(line);  // 8 MB, far more than a socket holds
    console_flush();
    ASSERT_TRUE(watcher.read_waiting());
    EXPECT_LT(watcher.received.size(), 100'000u * line.size())
        << "every byte arrived: the operator should have lost some";
    watcher.received.clear();
    console_write("end");
    console_flush();
    ASSERT_TRUE(watcher.read_until("end"));
    EXPECT_TRUE(watcher.received.starts_with(operator_fresh_screen))
        << watcher.received.substr(0, 40);
    EXPECT_EQ(watcher.received.size(), operator_fresh_screen.size() + replay_limit_bytes);
    EXPECT_TRUE(watcher.received.ends_with(line + "end"));
}

// An operator's connection wakes the door's sleep, which takes them and shows them its screen.
TEST_F(OperatorSocket, AnOperatorConnectingEndsTheWaitAndIsTakenThere) {
    console_clear();
    console_write("waiting for a key");
    OperatorEnd watcher(path);
    wait_for_input(20'000, false);
    watcher.read_waiting();
    EXPECT_EQ(watcher.received,
              std::string(operator_fresh_screen) + "\x1b[2J\x1b[Hwaiting for a key");
}

TEST_F(OperatorSocket, NothingGoesToStandardOutput) {
    StdoutCapture terminal;
    console_open();
    console_clear();
    console_write("shown");
    console_close();
    EXPECT_EQ(terminal.text(), "");
}

// The operator's program translates for its own terminal, as the console does for its own.
TEST(OperatorScreen, IsNeverTranslatedUnderAUtf8Locale) {
    std::optional<std::string> previous;
    if (const char* value = std::getenv("LC_ALL")) previous = value;
    setenv("LC_ALL", "C.UTF-8", 1);
    console_init();
    EXPECT_TRUE(console_translates());
    TempDir dir;
    ASSERT_TRUE(console_listen_for_operator((dir / "operator").string()));
    EXPECT_FALSE(console_translates());
    console_stop_listening();
    console_show_on_terminal();
    EXPECT_TRUE(console_translates());
    if (previous) {
        setenv("LC_ALL", previous->c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    std::setlocale(LC_CTYPE, "C");
    console_init();
}

// Standard input and output are the caller's: the console writes nothing and reads nothing, and
// leaves a terminal there in its own mode.
TEST(NowhereScreen, WritesNothingReadsNoKeyAndLeavesTheTerminalAlone) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int saved_stdin = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    termios before{};
    tcgetattr(slave, &before);
    ASSERT_EQ(write(master, "k\n", 2), 2);
    {
        StdoutCapture terminal;
        console_show_nowhere();
        KeyboardSession keyboard;
        ConsoleSession console;
        termios during{};
        tcgetattr(slave, &during);
        EXPECT_EQ(during.c_lflag, before.c_lflag) << "the keyboard set the caller's terminal raw";
        console_clear();
        console_write("shown nowhere");
        console_flush();
        EXPECT_FALSE(local_key_waiting());
        EXPECT_EQ(keyboard_poll_fd(), -1);
        wait_for_input(0, false);
        EXPECT_FALSE(local_key_waiting());
        console_show_on_terminal();
        EXPECT_EQ(terminal.text(), "");
    }
    pollfd in{slave, POLLIN, 0};
    EXPECT_EQ(poll(&in, 1, 0), 1) << "the caller's key was read";
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    close(master);
    close(slave);
}

// A program's lines reach the operator's screen through a pipe, never standard output, which
// may be the caller's line.
TEST_F(OperatorSocket, AProgramsOutputAndErrorsShowOnTheOperatorsScreen) {
    OperatorEnd watcher(path);
    door_looks_at_keys();
    StdoutCapture terminal;
    ProgramResult result = run_program(
        "sh", {"-c", "echo testing FOO.ZIP; echo no errors >&2; readlink /proc/self/fd/1"});
    EXPECT_EQ(result.end, ProgramEnd::exited);
    ASSERT_TRUE(watcher.read_until("pipe:")) << watcher.received;
    EXPECT_NE(watcher.received.find("testing FOO.ZIP\nno errors\npipe:"), std::string::npos)
        << watcher.received;
    EXPECT_EQ(terminal.text(), "");
}

TEST(NowhereScreen, AProgramsOutputAndErrorsGoToDevNull) {
    StdoutCapture terminal;
    console_show_nowhere();
    ProgramResult result =
        run_program("sh", {"-c",
                           "echo out; test \"$(readlink /proc/$$/fd/1)\" = /dev/null && "
                           "test \"$(readlink /proc/$$/fd/2)\" = /dev/null"});
    console_show_on_terminal();
    EXPECT_EQ(result.end, ProgramEnd::exited);
    EXPECT_EQ(result.exit_status, 0) << "standard output or error is not /dev/null";
    EXPECT_EQ(terminal.text(), "");
}
