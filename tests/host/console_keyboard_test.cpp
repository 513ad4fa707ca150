#include "host/console_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

constexpr int any_other_scan_code = -1;  // an extended key that is none of F1, F2, F3

// Puts a descriptor on standard input for a scope, as the keyboard the door reads.
struct StdinFrom {
    int saved = -1;
    explicit StdinFrom(int fd) {
        saved = dup(STDIN_FILENO);
        dup2(fd, STDIN_FILENO);
    }
    ~StdinFrom() {
        keyboard_close();
        dup2(saved, STDIN_FILENO);
        close(saved);
    }
};

// A pseudo-terminal whose slave side is the local keyboard.
struct KeyboardTerminal {
    int master = -1;
    int slave = -1;
    termios original{};
    KeyboardTerminal() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        tcgetattr(slave, &original);
    }
    ~KeyboardTerminal() {
        close(master);
        close(slave);
    }
    void type(std::string_view bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

// Reads keys until count have come or two seconds have passed.
std::vector<int> collect_keys(std::size_t count) {
    std::vector<int> keys;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (local_key_waiting()) {
            keys.push_back(read_local_key());
        } else {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            poll(&in, 1, 10);
        }
    }
    return keys;
}

// Checks keys against the expected ones, where any_other_scan_code stands for a scan code other
// than F1-F3.
void expect_keys(const std::vector<int>& keys, const std::vector<int>& expected,
                 std::string_view typed) {
    ASSERT_EQ(keys.size(), expected.size())
        << "typed " << ::testing::PrintToString(std::string(typed));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (expected[i] == any_other_scan_code) {
            EXPECT_TRUE(keys[i] != scan_code_f1 && keys[i] != scan_code_f2 &&
                        keys[i] != scan_code_f3 && keys[i] != 0)
                << "key " << i << " of " << ::testing::PrintToString(std::string(typed)) << " is "
                << keys[i];
        } else {
            EXPECT_EQ(keys[i], expected[i])
                << "key " << i << " of " << ::testing::PrintToString(std::string(typed));
        }
    }
}

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

TEST(LocalKeys, DecodeTheTerminalsKeysAndSequences) {
    struct Case {
        std::string_view typed;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"\x1bOP", {0, scan_code_f1}},
        {"\x1b[11~", {0, scan_code_f1}},
        {"\x1b[[A", {0, scan_code_f1}},
        {"\x1bOQ", {0, scan_code_f2}},
        {"\x1b[12~", {0, scan_code_f2}},
        {"\x1b[[B", {0, scan_code_f2}},
        {"\x1bOR", {0, scan_code_f3}},
        {"\x1b[13~", {0, scan_code_f3}},
        {"\x1b[[C", {0, scan_code_f3}},
        {"\x1b[A", {0, 72}},
        {"\x1bOB", {0, 80}},
        {"\x1b[D", {0, 75}},
        {"\x1b[C", {0, 77}},
        {"\x1b[1;5A", {0, any_other_scan_code}},
        {"\x1b[15~x", {0, any_other_scan_code, 'x'}},
        {"\x1b[11;2~", {0, any_other_scan_code}},
        {"a\r", {'a', 13}},
        {"\x03", {3}},
        // Ctrl-@: the PC's extended key, so the ";" after it stays a key and is no F1.
        {std::string_view("\0;", 2), {0, 3, ';'}},
        {"\x13\x11", {19, 17}},
        {"\x16\x04\x1a", {22, 4, 26}},
        // The terminal's Backspace is the PC's; Ctrl-H stays what it is.
        {"ab\x7f\x7f", {'a', 'b', 8, 8}},
        {"\x08\x1b\x7f", {8, 27, 8}},
        {"\xe9\x80", {233, 128}},
        {"\x1bx", {27, 'x'}},
        {"\x1b\x1bOR", {27, 0, scan_code_f3}},
        {"F\x1bOPz", {'F', 0, scan_code_f1, 'z'}},
    };
    KeyboardTerminal terminal;
    StdinFrom keyboard(terminal.slave);
    keyboard_open();
    for (const Case& c : cases) {
        terminal.type(c.typed);
        expect_keys(collect_keys(c.keys.size()), c.keys, c.typed);
        EXPECT_FALSE(local_key_waiting())
            << "after " << ::testing::PrintToString(std::string(c.typed));
    }
}

TEST(LocalKeys, TakeAnEscNothingFollowsWithin50MsAsThePlainKey) {
    KeyboardTerminal terminal;
    StdinFrom keyboard(terminal.slave);
    keyboard_open();
    terminal.type("\x1b");
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ASSERT_EQ(poll(&in, 1, 2000), 1);
    ASSERT_TRUE(local_key_waiting());
    EXPECT_EQ(read_local_key(), 27);
    EXPECT_FALSE(local_key_waiting());
    // What comes later is typed text, not the rest of a sequence.
    terminal.type("[A");
    expect_keys(collect_keys(2), {'[', 'A'}, "[A");
}

TEST(LocalKeys, EndASequenceCutShortAsOneExtendedKeyWithoutWaitingForMore) {
    KeyboardTerminal terminal;
    StdinFrom keyboard(terminal.slave);
    keyboard_open();
    terminal.type("\x1b[1");
    expect_keys(collect_keys(2), {0, any_other_scan_code}, "\x1b[1");
    EXPECT_FALSE(local_key_waiting());
    terminal.type("b");
    expect_keys(collect_keys(1), {'b'}, "b");
}

TEST(KeyboardMode, IsRawInputWithOutputProcessingKeptAndIsRestoredAtClose) {
    KeyboardTerminal terminal;
    ASSERT_TRUE(terminal.original.c_oflag & OPOST);
    ASSERT_TRUE(terminal.original.c_lflag & ECHO);
    StdinFrom keyboard(terminal.slave);
    keyboard_open();
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal.slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u);
    EXPECT_EQ(raw.c_oflag, terminal.original.c_oflag);
    EXPECT_EQ(raw.c_cflag, terminal.original.c_cflag);

    // Typed keys are not echoed back to the screen.
    terminal.type("abc");
    expect_keys(collect_keys(3), {'a', 'b', 'c'}, "abc");
    pollfd echo{terminal.master, POLLIN, 0};
    EXPECT_EQ(poll(&echo, 1, 100), 0);

    keyboard_close();
    termios restored{};
    ASSERT_EQ(tcgetattr(terminal.slave, &restored), 0);
    EXPECT_TRUE(same_mode(restored, terminal.original));
    keyboard_close();
    ASSERT_EQ(tcgetattr(terminal.slave, &restored), 0);
    EXPECT_TRUE(same_mode(restored, terminal.original));
}

TEST(KeyboardMode, KeyboardSessionRestoresTheModeAtTheEndOfItsScope) {
    KeyboardTerminal terminal;
    StdinFrom keyboard(terminal.slave);
    termios inside{};
    {
        KeyboardSession session;
        tcgetattr(terminal.slave, &inside);
    }
    termios after{};
    tcgetattr(terminal.slave, &after);
    EXPECT_FALSE(same_mode(inside, terminal.original));
    EXPECT_TRUE(same_mode(after, terminal.original));
}

TEST(PipedKeys, AreDecodedAndEndWithTheInput) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    StdinFrom keyboard(ends[0]);
    close(ends[0]);
    keyboard_open();
    EXPECT_FALSE(local_key_waiting());
    EXPECT_EQ(keyboard_poll_fd(), STDIN_FILENO);  // an open pipe with nothing yet is not the end

    std::string_view typed = "ab\x1bOQ\x1b";
    ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(ends[1]);
    expect_keys(collect_keys(5), {'a', 'b', 0, scan_code_f2, 27}, typed);
    EXPECT_FALSE(local_key_waiting());
    EXPECT_EQ(read_local_key(), 0);
    EXPECT_EQ(keyboard_poll_fd(), -1);
    EXPECT_FALSE(local_key_waiting());
}

TEST(PipedKeys, ComeFromAFileAndThenNoMore) {
    TempDir dir;
    write_file(dir / "keys", std::string_view("x\x1b[12~\r"));
    int file = open((dir / "keys").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    StdinFrom keyboard(file);
    close(file);
    keyboard_open();
    expect_keys(collect_keys(4), {'x', 0, scan_code_f2, 13}, "x\x1b[12~\r");
    EXPECT_FALSE(local_key_waiting());
    EXPECT_EQ(keyboard_poll_fd(), -1);
}

TEST(PipedKeys, NeverWaitOnDevNull) {
    int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    StdinFrom keyboard(null);
    close(null);
    keyboard_open();
    EXPECT_FALSE(local_key_waiting());
    EXPECT_EQ(read_local_key(), 0);
    EXPECT_EQ(keyboard_poll_fd(), -1);
}
