/*
 * Checks how the door sorts an argument list into its own options and the BBS's switches. door_ask
 * classifies the list, and usage_error_line, given the same list, words the complaint or returns
 * an empty text. For a call that goes on, switch_arguments takes out the options with their
 * values, and read_door_options stores those values in the shared call state, so the last test
 * resets that state before each read.
 */
#include "door/door_options.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/call_state.h"

namespace {

std::string shown(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += "[" + arg + "]";
    return text;
}

// The door's own options are told apart from a BBS's switches before anything else; only an
// argument of two dashes can be a wrong option, so a single "-x" is left to the switches.
TEST(DoorAsk, TellsTheDoorsOptionsAndUsageErrorsFromACall) {
    // error is empty for the asks that are not errors, and also for an empty list, which is a
    // usage error with no line to print.
    struct Case {
        std::vector<std::string> args;
        DoorAsk asked;
        std::string error;  // what usage_error_line says
    };
    // Several rules can apply to one list, and the rows fix their order. An unknown option wins
    // over --help, --help wins over --version and over a missing B switch, and of two unknown
    // options the one further left is named. An unexpected value is left out of the message:
    // --telnet=yes is reported as --telnet.
    const Case cases[] = {
        {{"P1", "B2400", "T30", "S"}, DoorAsk::run, ""},
        {{"-x"}, DoorAsk::run, ""},  // no letter: the switches ignore it, the call goes on
        {{"-", "U"}, DoorAsk::run, ""},
        {{"-help", "U"}, DoorAsk::run, ""},
        {{"--help"}, DoorAsk::usage, ""},
        {{"T30", "-h", "S"}, DoorAsk::usage, ""},
        {{"--version", "S"}, DoorAsk::version, ""},
        {{"--version", "--help"}, DoorAsk::usage, ""},
        {{}, DoorAsk::usage_error, ""},
        {{"--verison"}, DoorAsk::usage_error, "filewarden: no such option: --verison"},
        {{"--"}, DoorAsk::usage_error, "filewarden: no such option: --"},
        {{"--HELP"}, DoorAsk::usage_error, "filewarden: no such option: --HELP"},
        {{"S", "T30", "--colour", "--x"},
         DoorAsk::usage_error,
         "filewarden: no such option: --colour"},
        {{"--help", "--bogus"}, DoorAsk::usage_error, "filewarden: no such option: --bogus"},
        {{"--telnet=yes", "B2400", "S"},
         DoorAsk::usage_error,
         "filewarden: no such option: --telnet"},
        // The Linux BBS's options.
        {{"--line", "stdio", "B38400", "T30", "S"}, DoorAsk::run, ""},
        {{"--line=stdio", "--telnet", "--caller-utf8", "B38400", "T30", "S"}, DoorAsk::run, ""},
        {{"--line", "stdio", "T30", "S"},
         DoorAsk::usage_error,
         "filewarden: --line needs a B switch above 0, the caller's speed"},
        {{"--line", "stdio", "B0", "T30", "S"},
         DoorAsk::usage_error,
         "filewarden: --line needs a B switch above 0, the caller's speed"},
        // The B switch further left wins, as the switches read.
        {{"--line", "stdio", "B0", "B2400", "T30", "S"},
         DoorAsk::usage_error,
         "filewarden: --line needs a B switch above 0, the caller's speed"},
        {{"--line", "stdio", "B2400", "B0", "T30", "S"}, DoorAsk::run, ""},
        {{"--line", "COM1", "B2400", "S"},
         DoorAsk::usage_error,
         "filewarden: --line takes stdio or fd:N, not COM1"},
        {{"--line", "fd:", "B2400", "S"},
         DoorAsk::usage_error,
         "filewarden: --line takes stdio or fd:N, not fd:"},
        {{"--line", "fd:-1", "B2400", "S"},
         DoorAsk::usage_error,
         "filewarden: --line takes stdio or fd:N, not fd:-1"},
        {{"--line"}, DoorAsk::usage_error, "filewarden: --line needs a value"},
        {{"B2400", "S", "--operator"},
         DoorAsk::usage_error,
         "filewarden: --operator needs a value"},
        {{"--line", "stdio", "--help"}, DoorAsk::usage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.args));
        std::vector<std::string_view> views(c.args.begin(), c.args.end());
        EXPECT_EQ(door_ask(views), c.asked);
        EXPECT_EQ(usage_error_line(views), c.error);
    }
}

// An inherited descriptor serves as the line only when it is open and a socket or a terminal.
TEST(DoorAsk, AnInheritedLineMustBeAnOpenSocketOrTerminal) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    std::string socket_line = "fd:" + std::to_string(pair[0]);
    std::string pipe_line = "fd:" + std::to_string(pipe_ends[0]);
    // The number is noted while the write end is still open; once that end is closed, the text
    // names a descriptor that is no longer open.
    std::string closed_line = "fd:" + std::to_string(pipe_ends[1]);
    ::close(pipe_ends[1]);

    // The pipe is open but neither a socket nor a terminal, so pipe_line and closed_line fail for
    // different reasons and share one message.
    for (const std::string& line : {socket_line, pipe_line, closed_line}) {
        SCOPED_TRACE(line);
        // B2400 is there so that the missing-speed error cannot take the place of the one about
        // the descriptor.
        std::vector<std::string_view> args = {"--line", line, "B2400", "T30", "S"};
        bool usable = line == socket_line;
        EXPECT_EQ(door_ask(args), usable ? DoorAsk::run : DoorAsk::usage_error);
        if (!usable) {
            EXPECT_EQ(usage_error_line(args),
                      "filewarden: --line " + line +
                          ": the descriptor is not an open socket or terminal");
        }
    }
    ::close(pair[0]);
    ::close(pair[1]);
    ::close(pipe_ends[0]);
}

// The options and their values leave the switches to the BBS's letters: "stdio" is no S switch.
TEST(DoorOptions, TheOptionsValuesAreNoSwitches) {
    reset_call_state();
    std::vector<std::string_view> args = {"--line", "stdio",    "--operator", "/run/fw.sock",
                                          "B2400",  "--telnet", "T30",        "U"};
    // Taken as a switch, stdio would read as S and choose the compare job. The remaining switches
    // keep their order, which matters because the one further left wins.
    EXPECT_EQ(switch_arguments(args), (std::vector<std::string_view>{"B2400", "T30", "U"}));
    read_door_options(args);
    EXPECT_EQ(call.line_way, LineWay::stdio);
    EXPECT_TRUE(call.line_telnet);
    EXPECT_FALSE(call.caller_utf8);
    EXPECT_EQ(call.operator_path, "/run/fw.sock");

    // Without this reset the telnet flag and the operator path of the first list would still be
    // set.
    reset_call_state();
    // A value may also follow an equals sign. The test opens no descriptor 7: reading the options
    // just records the number.
    read_door_options({"--line=fd:7", "--caller-utf8", "B2400"});
    EXPECT_EQ(call.line_way, LineWay::inherited_fd);
    EXPECT_EQ(call.line_fd, 7);
    EXPECT_TRUE(call.caller_utf8);
    EXPECT_TRUE(call.operator_path.empty());
}

}  // namespace
