/*
 * Feeds switch lists to parse_switches and checks what lands in the shared call state. parse()
 * clears that state, runs the parser and turns a LeaveCall exception into a true result, so the
 * fields can be read whether or not the call was left; job() reduces the mode fields to one name.
 * Arguments are read from right to left, so a switch further left overwrites what one to its right
 * has set.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/call_state.h"
#include "door/door_exits.h"

namespace {

// Parses a command line as the BBS would give it; true when it left the call.
bool parse(std::vector<std::string> args) {
    reset_call_state();
    std::vector<std::string_view> views(args.begin(), args.end());
    try {
        parse_switches(views);
    } catch (const LeaveCall&) {
        return true;
    }
    return false;
}

// Which job the flags chose, by the order the main sequence tests them.
std::string job() {
    // The after-call job is an upload check with a second flag, so after_call_mode counts only
    // while upload_mode is 1.
    if (call.upload_mode == 1) return call.after_call_mode == 1 ? "after-call" : "upload";
    if (call.compare_mode == 1) return "compare";
    if (call.request_mode == 1) return "request";
    return "none";
}

TEST(ParseSwitches, ReadsPortSpeedTimeAndJob) {
    EXPECT_FALSE(parse({"P2", "B2400", "T30", "S"}));
    EXPECT_EQ(call.port, 1);
    EXPECT_EQ(call.baud, 2400);
    EXPECT_EQ(call.door_time_limit, 1795);
    EXPECT_EQ(job(), "compare");
}

// In {S, U} the U is read first and the S last. job() tests upload_mode before compare_mode, so
// the row gives "compare" only if S also takes back the upload mode that U set.
TEST(ParseSwitches, TheSwitchFurtherLeftWins) {
    struct Case {
        std::vector<std::string> args;
        std::string job;
    };
    const Case cases[] = {
        {{"U", "S", "T10"}, "upload"},
        {{"S", "U", "T10"}, "compare"},
        {{"s", "T10"}, "compare"},
        {{"A", "S", "T10"}, "after-call"},
        {{"S", "A"}, "compare"},
        {{"DC:\\DL", "U"}, "request"},
        {{"U", "DC:\\DL", "T10"}, "upload"},
        {{"/U", "S", "T10"}, "compare"},  // not a letter: ignored
        {{"ZU", "Y", "T10"}, "none"},     // past X: ignored
        {{"T10"}, "none"},
    };
    for (const Case& c : cases) {
        // With a single argument 1 % 1 is 0, so the trace shows that argument twice instead of
        // reading past the end.
        SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
        // The result is not checked: a row such as {S, A} gives no time and may leave the call,
        // yet its job is already chosen by then.
        parse(c.args);
        EXPECT_EQ(job(), c.job);
    }
}

// The limit is minutes * 60 - 5, so T30 gives 1800 - 5 = 1795. T546 gives 32755, the last whole
// minute that fits a signed 16-bit field; T547 would need 32815 and is held at 32755. T1093 would
// come to 65575, which wraps to 39 in 16 bits.
TEST(ParseSwitches, ConvertsMinutesToSecondsInSixteenBits) {
    struct Case {
        std::string arg;
        int seconds;
    };
    const Case cases[] = {{"T1", 55},
                          {"T30", 1795},
                          {"T546", 32755},
                          {"t2x", 115},
                          {"T 5", 295},
                          {"T0", -5},
                          {"T", -5},
                          {"T-3", -5},
                          // Past the field's reach the door keeps the longest time it can hold.
                          {"T547", 32755},
                          {"T1093", 32755},
                          {"T99999999999", 32755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        parse({c.arg, "U"});
        EXPECT_EQ(call.door_time_limit, c.seconds);
    }
}

// Numbers past the reach of every width: each conversion stays defined (the sanitizer build
// checks that) and keeps the value within its field.
TEST(ParseSwitches, ReadsNumbersOfAnyLengthIntoTheirFields) {
    struct Case {
        std::string arg;
        int port;
        std::int32_t baud;
    };
    // The port is stored as the number less one, so P-32767 lands exactly on -32768, and
    // P-2147483648 would overflow 32 bits when the one is taken off. Leading zeros add length but
    // no value.
    const Case cases[] = {
        {"P-99999999999", INT16_MIN, 0},
        {"P-2147483648", INT16_MIN, 0},
        {"P99999999999", INT16_MAX, 0},
        {"P-32767", -32768, 0},
        {"P0", -1, 0},
        {"P 00000000000000000000002", 1, 0},
        {"B99999999999", 0, INT32_MAX},
        {"B-99999999999", 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_FALSE(parse({c.arg, "T30", "S"}));
        EXPECT_EQ(call.port, c.port);
        EXPECT_EQ(call.baud, c.baud);
    }
    // 4294967297 is 2^32 + 1, which cut to 32 bits would read as the valid flag 1.
    for (const char* flag : {"FA99999999999", "XB-99999999999", "FC4294967297"}) {
        SCOPED_TRACE(flag);
        EXPECT_FALSE(parse({flag, "T30", "S"}));
        EXPECT_EQ(call.flag_letter, 0) << "a flag number outside 1-8 names no flag";
        EXPECT_EQ(job(), "compare");
    }
    // 4294967296 is 2^32, which cut to 32 bits would read as 0 and turn the colours off.
    for (const char* colours : {"G99999999999", "G-99999999999", "G4294967296"}) {
        SCOPED_TRACE(colours);
        EXPECT_FALSE(parse({colours, "T30", "S"}));
        EXPECT_EQ(call.color_window, "\x1b[1;33;44m") << "only a G of 0 turns the colours off";
    }
}

TEST(ParseSwitches, EveryJobButTheUploadCheckNeedsTime) {
    EXPECT_TRUE(parse({"S"}));
    EXPECT_TRUE(parse({"S", "T0"}));
    EXPECT_TRUE(parse({"DC:\\DL", "FA1"}));
    EXPECT_FALSE(parse({"U"}));
    EXPECT_FALSE(parse({"A"}));
}

TEST(ParseSwitches, KeepsTheDownloadDirectoryWithoutOneTrailingBackslash) {
    EXPECT_FALSE(parse({"DC:\\DOWN\\", "T5"}));
    EXPECT_EQ(call.download_dir, "C:\\DOWN");
    EXPECT_FALSE(parse({"DC:\\DOWN\\\\", "T5"}));
    EXPECT_EQ(call.download_dir, "C:\\DOWN\\");
    std::string deep = "DC:\\A-DIRECTORY-NAME-FAR-LONGER-THAN-THIRTY-NINE\\CHARACTERS";
    EXPECT_FALSE(parse({deep, "T5"}));
    EXPECT_EQ(call.download_dir, deep.substr(1));
}

TEST(ParseSwitches, AnEmptyDownloadDirectoryEndsTheCallBeforeTheSwitchesToItsLeft) {
    EXPECT_TRUE(parse({"B2400", "D", "T5"}));
    EXPECT_EQ(call.door_time_limit, 295);  // right of D: parsed
    EXPECT_EQ(call.baud, 0);               // left of D: never reached
    EXPECT_TRUE(parse({"D\\", "T5"}));
}

// Sets and bits count from 0: B3 is set 1, bit 2, and D8 is set 3, bit 7. F fills the batch fields
// and X the single ones, while flag_letter keeps the letter as typed.
TEST(ParseSwitches, ReadsFlagSetsAndBitsInEitherCase) {
    EXPECT_FALSE(parse({"fb3", "T5"}));
    EXPECT_EQ(call.batch_flag_set, 1);
    EXPECT_EQ(call.batch_flag_bit, 2);
    // The single-file flag keeps flag 1 of set A.
    EXPECT_EQ(call.single_flag_set, 0);
    EXPECT_EQ(call.single_flag_bit, 0);
    EXPECT_EQ(call.flag_letter, 'b');
    EXPECT_EQ(job(), "request");

    EXPECT_FALSE(parse({"FA1", "XD8", "T5"}));
    EXPECT_EQ(call.batch_flag_set, 0);
    EXPECT_EQ(call.batch_flag_bit, 0);
    EXPECT_EQ(call.single_flag_set, 3);
    EXPECT_EQ(call.single_flag_bit, 7);
    EXPECT_EQ(call.flag_letter, 'A');  // the one further left
}

// Sets run from A to D and flags from 1 to 8. '@' is the character just before 'A', so X@1 checks
// the lower edge as FE1 checks the upper. A bad F does not choose the request job either.
TEST(ParseSwitches, IgnoresAFlagOutsideTheCallersFlagBytes) {
    for (std::string bad : {"FE1", "F", "FA", "FA0", "FA9", "F11", "Fz2", "X@1"}) {
        SCOPED_TRACE(bad);
        parse({bad, "T5"});
        // Both flags stay flag 1 of set A.
        EXPECT_EQ(call.batch_flag_set, 0);
        EXPECT_EQ(call.batch_flag_bit, 0);
        EXPECT_EQ(call.single_flag_set, 0);
        EXPECT_EQ(call.single_flag_bit, 0);
        EXPECT_EQ(call.flag_letter, 0);
        EXPECT_EQ(job(), "none");
    }
}

TEST(ParseSwitches, GZeroOrBareGTurnsTheColoursOff) {
    parse({"G1", "T5"});
    EXPECT_EQ(call.color_window, "\x1b[1;33;44m");
    for (std::string mono : {"G0", "G", "gx"}) {
        SCOPED_TRACE(mono);
        parse({mono, "T5"});
        EXPECT_EQ(call.color_prompt, "\x1b[1m");
        EXPECT_EQ(call.color_window, "\x1b[0m");
        EXPECT_EQ(call.color_alert, "\x1b[1m");
        EXPECT_EQ(call.color_panel, "\x1b[0m");
        EXPECT_EQ(call.color_input, "\x1b[0m");
        EXPECT_EQ(call.color_reset, "\x1b[0m");
    }
}

}  // namespace
