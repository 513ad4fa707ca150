#include "host/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/stdout_capture.h"

namespace {

// Sets the locale's variables for a scope and reads them as the door does at its start.
struct HostLocale {
    std::optional<std::string> previous;
    explicit HostLocale(const char* name) {
        if (const char* value = std::getenv("LC_ALL")) previous = value;
        setenv("LC_ALL", name, 1);
        console_init();
    }
    ~HostLocale() {
        if (previous) {
            setenv("LC_ALL", previous->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        std::setlocale(LC_CTYPE, "C");
    }
};

// LC_ALL, LC_CTYPE and LANG for a scope, each a value or unset, read as the door does at its
// start; at the end they are as they were.
struct LocaleVariables {
    static constexpr const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> previous[3];
    explicit LocaleVariables(const std::optional<std::string> (&values)[3]) {
        for (int i = 0; i < 3; ++i) {
            if (const char* value = std::getenv(names[i])) previous[i] = value;
            set(names[i], values[i]);
        }
        console_init();
    }
    ~LocaleVariables() {
        for (int i = 0; i < 3; ++i) set(names[i], previous[i]);
        std::setlocale(LC_CTYPE, "C");
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
};

constexpr const char* screen_line = "\x1b[1;1H\xc9\xcd\xbb \x10 F1\x07\t\xb0\xdb \x7f\r\n";

}  // namespace

TEST(ConsoleWrite, ShowsCodePage437AsUtf8UnderAUtf8Locale) {
    HostLocale locale("C.UTF-8");
    ASSERT_TRUE(console_translates());
    StdoutCapture screen;
    console_write(screen_line);
    EXPECT_EQ(screen.text(), "\x1b[1;1H╔═╗ ► F1\x07\t░█ ⌂\r\n");
}

// The character set of an installed locale decides; where the named locale is not installed,
// its name does: the first of LC_ALL, LC_CTYPE and LANG that is set.
TEST(ConsoleLocale, IsUtf8ByTheCharacterSetOrTheNameOfALocaleNotInstalled) {
    struct Case {
        std::optional<std::string> lc_all, lc_ctype, lang;
        bool translates;
    };
    const std::optional<std::string> unset;
    const Case cases[] = {
        {unset, unset, "xx_YY.UTF-8", true},
        {unset, unset, "xx_YY.utf8", true},
        {unset, unset, "xx_YY.Utf-8", true},
        {unset, unset, "xx_YY.UTF8", true},
        {"xx_YY.UTF-8", unset, "C", true},
        {"", "xx_YY.utf-8", unset, true},
        {unset, unset, "xx_YY.ISO-8859-1", false},
        {unset, unset, "xx_YY.UTF-8x", false},
        {unset, unset, "UTF-8@xx", false},
        {"xx_YY.ISO-8859-1", unset, "xx_YY.UTF-8", false},
        {unset, "xx_YY", "xx_YY.UTF-8", false},
        {unset, "C", "xx_YY.UTF-8", false},  // installed: its character set decides
        {"C.UTF-8", unset, unset, true},
        {unset, unset, unset, false},
    };
    for (const Case& c : cases) {
        LocaleVariables variables({c.lc_all, c.lc_ctype, c.lang});
        EXPECT_EQ(console_translates(), c.translates)
            << "LC_ALL=" << c.lc_all.value_or("(unset)")
            << " LC_CTYPE=" << c.lc_ctype.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)");
    }
}

TEST(ConsoleWrite, WritesTheBytesAsTheyAreUnderTheCLocale) {
    HostLocale locale("C");
    EXPECT_FALSE(console_translates());
    StdoutCapture screen;
    console_write(screen_line);
    EXPECT_EQ(screen.text(), screen_line);
}

TEST(ConsoleWrite, WritesEveryByteThroughANonBlockingPipeThatFillsUp) {
    HostLocale locale("C");
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
    std::string text;
    for (int i = 0; i < 300000; ++i) text += static_cast<char>('A' + i % 26);
    std::string received;
    std::thread reader([&] {
        char buffer[1000];
        ssize_t got;
        while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(got));
    });
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[1]);
    console_write(text);
    console_flush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    reader.join();
    close(pipe_ends[0]);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

TEST(AttributeSequence, GivesTheAnsiColoursOfPcAttributes) {
    struct Case {
        std::uint8_t attribute;
        const char* sequence;
    };
    const Case cases[] = {
        {7, "\x1b[0;37;40m"},         // light grey on black
        {112, "\x1b[0;30;47m"},       // black on light grey
        {31, "\x1b[0;1;37;44m"},      // white on blue
        {0x01, "\x1b[0;34;40m"},      // blue: PC bit 0 is ANSI blue
        {0x04, "\x1b[0;31;40m"},      // red
        {0x4E, "\x1b[0;1;33;41m"},    // yellow on red
        {0x3A, "\x1b[0;1;32;46m"},    // bright green on cyan
        {0x8F, "\x1b[0;1;5;37;40m"},  // blinking white
        {0xD5, "\x1b[0;5;35;45m"},    // blinking magenta on magenta
        {0x60, "\x1b[0;30;43m"},      // black on brown
    };
    for (const Case& c : cases)
        EXPECT_EQ(attribute_sequence(c.attribute), c.sequence) << int(c.attribute);
}

TEST(ConsoleControls, WriteTheirAnsiSequencesUntranslated) {
    HostLocale locale("C.UTF-8");
    StdoutCapture screen;
    console_set_attribute(0x1F);
    console_goto(25, 1);
    console_goto(5, 26);
    console_clear();
    console_save_screen();
    console_restore_screen();
    EXPECT_EQ(screen.text(),
              "\x1b[0;1;37;44m"
              "\x1b[25;1H\x1b[5;26H"
              "\x1b[2J\x1b[H"
              "\x1b[?1049h\x1b[2J\x1b[H"
              "\x1b[?1049l");
}

// Text written directly goes into the PC's 80 x 25 screen: the host moves the cursor to the next
// row after column 80, and nothing goes past row 25. (Standard output is a file here, so the
// terminal's own size plays no part.)
TEST(ConsolePutText, GoesOnAtTheNextRowAfterColumn80AndStopsAtRow25) {
    HostLocale locale("C");
    StdoutCapture screen;
    console_goto(24, 1);
    std::string row_24(80, 'a');
    console_put_text(row_24);
    console_put_text("bcd");
    console_put_text(std::string(78, 'e') + "fg");  // the rest of row 25, then past its end
    EXPECT_EQ(screen.text(), "\x1b[24;1H" + row_24 + "\x1b[25;1Hbcd" + std::string(77, 'e'));

    StdoutCapture later;
    console_goto(3, 79);
    console_put_text("xyz");
    console_clear();
    console_put_text("top");
    EXPECT_EQ(later.text(), "\x1b[3;79Hxy\x1b[4;1Hz\x1b[2J\x1b[Htop");
}

TEST(ConsolePutText, ShowsEveryByteAsAGlyphSoNoneActsOnTheTerminal) {
    const std::string name("Evil\x1b]0;owned\x07\x1b[2J\r\n\x00\xb0", 22);
    {
        HostLocale locale("C.UTF-8");
        StdoutCapture screen;
        console_goto(24, 1);
        console_put_text(name);
        EXPECT_EQ(screen.text(), "\x1b[24;1HEvil←]0;owned•←[2J♪◙ ░");
    }
    {
        HostLocale locale("C");
        StdoutCapture screen;
        console_goto(24, 1);
        console_put_text(name);
        EXPECT_EQ(screen.text(), "\x1b[24;1HEvil?]0;owned??[2J?? \xb0");
    }
}

TEST(ConsoleSession, TurnsTheWrapOffForTheRunAndLeavesTheTerminalAsTheShellExpectsIt) {
    HostLocale locale("C");
    StdoutCapture screen;
    {
        ConsoleSession session;
        console_set_attribute(0x1E);
        console_write("\x1b[?25l");
    }
    EXPECT_EQ(screen.text(), "\x1b[?7l\x1b[0;1;33;44m\x1b[?25l\x1b[0m\x1b[?25h\x1b[?7h");
}
