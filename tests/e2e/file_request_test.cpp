// The file request as a caller meets it over the line: the protocol, the line of names, the
// caller's limits, the log and the batch, the files copied into the download directory by the
// exit path, and the transfer flag written back into EXITINFO.BBS.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/request_board.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view single_file_notice = "Requested File will be renammed to DOLBIN.DWL";
constexpr std::string_view cut_short_text = "The file request was cut short";
// The batch switch names flag A1, the single-file switch flag B2.
const std::vector<std::string> both_flags = {"DC:\\DL\\", "FA1", "XB2", "T30", "B2400"};

// Seconds since 1970 by the real clock, as the door takes the request's start.
std::int32_t now_seconds() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

// The seconds by the real clock just before the door started and just after it ended.
struct RequestTimes {
    std::int32_t started = 0;
    std::int32_t ended = 0;
};

// A request by a caller on a pseudo-terminal line with both flag switches, run to its end: the
// protocol picked with the keys given and the line typed. The door's exit status, none when it
// did not end in time.
std::optional<int> run_request(DoorRun& run, const fs::path& board, std::string_view protocol_keys,
                               std::string_view line, RequestTimes& times,
                               std::chrono::milliseconds timeout = 30s) {
    times.started = now_seconds();
    start_door(run, {.board = board, .args = both_flags, .line = CallerLine::pty});
    type_request(run, protocol_keys, line);
    std::optional<int> status = wait_exit(run, timeout);
    times.ended = now_seconds();
    return status;
}

// A day as the C library writes it in local time: "Sun Dec 20 2026".
std::string local_date(std::int32_t seconds) {
    const std::time_t time = seconds;
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d %Y", &local);
    return text;
}

// The log lines of the request's files, for the caller John Caller, dated when it began: each
// name right-aligned in 13 columns, the caller's name in 36.
std::string log_lines(const std::vector<std::string>& names, std::int32_t started) {
    std::string lines;
    for (const std::string& name : names) {
        lines += std::string(13 - name.size(), ' ') + name + " - " + std::string(25, ' ') +
                 "John Caller " + local_date(started) + "\r\n";
    }
    return lines;
}

// The log as the door wrote it matches lines dated at one of the two times (a run may pass
// midnight).
void expect_log(const fs::path& board, const std::vector<std::string>& names, std::int32_t before,
                std::int32_t after) {
    std::string log = read_text(board / "xferdwl.log");
    EXPECT_TRUE(log == log_lines(names, before) || log == log_lines(names, after))
        << printable(log) << "\nwanted " << printable(log_lines(names, before));
}

}  // namespace

TEST(FileRequest, BatchTakesTheSameNameFromEachAreaUpToTheDaysAllowance) {
    TempDir board;
    BoardFiles files = request_board(100, 0, 0);
    files.caller->today_kb = 90;
    files.caller->flags = {0x80, 0xFF, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"SAME.ZIP", 6 * 1024 + 100}}},
                             {"A1", 10, {{"TINY.ZIP", 500}}},
                             {"A2", 50, {{"SAME.ZIP", 4 * 1024}}},
                             {"A3", 60, {{"SAME.ZIP", 10}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    std::int32_t started = now_seconds();
    DoorRun run;
    start_door(run, {.board = board.path, .args = both_flags, .line = CallerLine::pty});
    type_request(run, "2", "SAME.ZIP TINY.ZIP\r");

    // 6 + 4 Kb is the whole allowance of 100 - 90: TINY.ZIP's 1 Kb stops the search.
    ASSERT_TRUE(wait_for_remote(run, "Fichier: TINY.ZIP     NOT AVAILABLE ou LIMITS EXCEEDED "))
        << printable(remote_bytes(run));
    EXPECT_EQ(printable(read_text(board / "dwdolbin.bat")),
              printable("\r\ncopy C:\\FILES\\A0\\SAME.ZIP C:\\DL"
                        "\r\ncopy C:\\FILES\\A2\\SAME.ZIP C:\\DL"));
    ASSERT_EQ(wait_exit(run, 30s), 0);
    std::int32_t ended = now_seconds();

    std::string shown = after_line_prompt(run);
    EXPECT_NE(shown.find("\x1b[8;3H  1 > SAME.ZIP         6244 bytes"), std::string::npos)
        << printable(shown);
    EXPECT_NE(shown.find("\x1b[8;43H 2 > SAME.ZIP         4096 bytes"), std::string::npos);
    EXPECT_NE(shown.find(done_notice), std::string::npos);
    expect_log(board.path, {"SAME.ZIP", "SAME.ZIP"}, started, ended);
    // Both commands target one name: the copy of the later area is the one left.
    EXPECT_EQ(names_in(download_path(board.path)), (std::vector<std::string>{"SAME.ZIP"}));
    EXPECT_EQ(read_text(download_path(board.path) / "SAME.ZIP"),
              file_contents("A2", "SAME.ZIP", 4 * 1024));
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    // Flag A1 raised again, flag B2 withdrawn; no other bit, no other byte.
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"),
                        {{flag_set_a_at, 0x81}, {flag_set_b_at, 0xFD}});
}

TEST(FileRequest, SingleFileTakesTheFirstMatchOfTheLowestAreaAsDolbinDwl) {
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = {0x01, 0x00, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"OTHER.ARJ", 100}}},
                             {"A1", 10, {{"B2.ZIP", 2000}, {"B1.ZIP", 3000}}},
                             {"A2", 10, {{"B0.ZIP", 4000}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    RequestTimes times;
    // A key other than 1 or 2 is no choice; the single-file line takes no space.
    ASSERT_EQ(run_request(run, board.path, "31", "B *.ZIP\r", times), 0);

    EXPECT_NE(remote_bytes(run).find(single_file_notice), std::string::npos);
    std::string shown = after_line_prompt(run);
    EXPECT_TRUE(shown.starts_with("B*.ZIP\x1b[1;33;44m\x1b[8;3H  1 > B1.ZIP           3000 bytes"))
        << printable(shown);
    EXPECT_NE(shown.find(done_notice), std::string::npos);
    EXPECT_EQ(shown.find("NOT AVAILABLE"), std::string::npos);
    expect_log(board.path, {"B1.ZIP"}, times.started, times.ended);
    EXPECT_EQ(names_in(download_path(board.path)), (std::vector<std::string>{"dolbin.dwl"}));
    EXPECT_EQ(read_text(download_path(board.path) / "dolbin.dwl"),
              file_contents("A1", "B1.ZIP", 3000));
    // The batch flag A1 withdrawn, the single-file flag B2 raised.
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"),
                        {{flag_set_a_at, 0x00}, {flag_set_b_at, 0x02}});
}

TEST(FileRequest, TheFilesRatioStopsTheSecondFileAndANameWithAPathFindsNothing) {
    TempDir board;
    BoardFiles files = request_board(1000, 3, 0);
    files.caller->downloads = 5;
    files.caller->uploads = 2;
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 1500}, {"TWO.ZIP", 1500}}}});
    // Beside the areas, one directory up from each: a climb out of an area would reach it.
    write_file(board / "drive_c" / "FILES" / "SECRET.TXT", "the sysop's own");
    DoorRun run;
    RequestTimes times;
    ASSERT_EQ(run_request(run, board.path, "2", "..\\SECRET.TXT ONE.ZIP TWO.ZIP\r", times, 40s), 0);

    // (5 + 0 + 1) / 2 = 3 passes the ratio 3; (5 + 1 + 1) / 2 = 3.5 does not.
    std::string shown = after_line_prompt(run);
    EXPECT_NE(shown.find("\x1b[6;11HFichier: ..\\SECRET.TXT NOT AVAILABLE"), std::string::npos)
        << printable(shown);
    EXPECT_NE(shown.find("\x1b[6;11HFichier: TWO.ZIP      NOT AVAILABLE"), std::string::npos);
    EXPECT_NE(shown.find("  1 > ONE.ZIP"), std::string::npos);
    EXPECT_NE(shown.find(done_notice), std::string::npos);
    expect_log(board.path, {"ONE.ZIP"}, times.started, times.ended);
    EXPECT_EQ(names_in(download_path(board.path)), (std::vector<std::string>{"ONE.ZIP"}));
}

TEST(FileRequest, ACallerPastTheDaysAllowanceGetsNothing) {
    TempDir board;
    BoardFiles files = request_board(100, 0, 0);
    files.caller->today_kb = 120;
    files.caller->flags = {0x01, 0x03, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 10}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    RequestTimes times;
    ASSERT_EQ(run_request(run, board.path, "2", "ONE.ZIP\r", times), 0);

    std::string shown = after_line_prompt(run);
    EXPECT_NE(shown.find("Fichier: ONE.ZIP      NOT AVAILABLE"), std::string::npos)
        << printable(shown);
    EXPECT_EQ(shown.find(done_notice), std::string::npos);
    EXPECT_EQ(read_text(board / "xferdwl.log"), "");
    EXPECT_TRUE(names_in(download_path(board.path)).empty());
    // Both flags withdrawn at entry, none raised.
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"),
                        {{flag_set_a_at, 0x00}, {flag_set_b_at, 0x01}});
}

struct FlagSwitchCase {
    std::string name;
    std::vector<std::string> flag_switches;
    std::string protocol_key;
    std::array<std::uint8_t, 4> flags;                 // sets A-D as the BBS left them
    std::map<std::size_t, std::uint8_t> written_back;  // the flag bytes that change
    std::string copied_as;                             // the file in the download directory
};

void PrintTo(const FlagSwitchCase& tested, std::ostream* out) {
    *out << tested.name;
}

class FlagSwitches : public ::testing::TestWithParam<FlagSwitchCase> {};

// A protocol whose switch is not given has flag 1 of set A: withdrawn at entry when a flag
// switch was given, raised when the caller chose that protocol and the file was copied.
TEST_P(FlagSwitches, TellTheBBSWhichTransferToStart) {
    const FlagSwitchCase& c = GetParam();
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = c.flags;
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 10}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    std::vector<std::string> args = {"DC:\\DL"};
    args.insert(args.end(), c.flag_switches.begin(), c.flag_switches.end());
    args.insert(args.end(), {"T30", "B2400"});
    DoorRun run;
    start_door(run, {.board = board.path, .args = args, .line = CallerLine::pty});
    type_request(run, c.protocol_key, "ONE.ZIP\r");
    ASSERT_EQ(wait_exit(run, 30s), 0);

    EXPECT_NE(after_line_prompt(run).find(done_notice), std::string::npos)
        << printable(after_line_prompt(run));
    EXPECT_EQ(names_in(download_path(board.path)), (std::vector<std::string>{c.copied_as}));
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), c.written_back);
}

INSTANTIATE_TEST_SUITE_P(
    FileRequest, FlagSwitches,
    ::testing::Values(
        // FB3 only, the single-file transfer chosen: B3 withdrawn, A1 withdrawn and raised.
        FlagSwitchCase{"OnlyBatchSwitchSingleFileChosen",
                       {"FB3"},
                       "1",
                       {0x80, 0x05, 0x00, 0x00},
                       {{flag_set_a_at, 0x81}, {flag_set_b_at, 0x01}},
                       "dolbin.dwl"},
        FlagSwitchCase{"OnlyBatchSwitchBatchChosen",
                       {"FB3"},
                       "2",
                       {0x81, 0x01, 0x00, 0x00},
                       {{flag_set_a_at, 0x80}, {flag_set_b_at, 0x05}},
                       "ONE.ZIP"},
        // XC2 only, the batch chosen: C2 withdrawn, A1 raised.
        FlagSwitchCase{"OnlySingleFileSwitchBatchChosen",
                       {"XC2"},
                       "2",
                       {0x40, 0x00, 0x03, 0x00},
                       {{flag_set_a_at, 0x41}, {flag_set_c_at, 0x01}},
                       "ONE.ZIP"},
        // No flag switch: nothing withdrawn, A1 raised for either protocol.
        FlagSwitchCase{"NeitherSwitchSingleFileChosen",
                       {},
                       "1",
                       {0x82, 0xFF, 0x00, 0x00},
                       {{flag_set_a_at, 0x83}},
                       "dolbin.dwl"},
        // Batch flag A1 and single-file flag A2: one byte of the caller's record, which must
        // hold the raised flag however often it is written back.
        FlagSwitchCase{"BothSwitchesOnOneSet",
                       {"FA1", "XA2"},
                       "2",
                       {0x42, 0x00, 0x00, 0x00},
                       {{flag_set_a_at, 0x41}},
                       "ONE.ZIP"}),
    [](const ::testing::TestParamInfo<FlagSwitchCase>& each) { return each.param.name; });

TEST(FileRequest, TheEleventhMatchStopsTheSearchAfterTenFiles) {
    TempDir board;
    write_board(board.path, request_board(2000, 0, 0));
    std::vector<AreaFile> eleven;
    std::vector<std::string> ten;
    for (int i = 1; i <= 11; ++i) {
        std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZIP";
        eleven.push_back({name, static_cast<std::size_t>(100 * i)});
        if (i <= 10) ten.push_back(name);
    }
    write_areas(board.path, {{"A0", 10, eleven}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    RequestTimes times;
    ASSERT_EQ(run_request(run, board.path, "2", "F*.ZIP\r", times), 0);

    std::string shown = after_line_prompt(run);
    EXPECT_NE(shown.find("\x1b[12;3H  9 > F09.ZIP           900 bytes"), std::string::npos)
        << printable(shown);
    EXPECT_NE(shown.find("\x1b[12;43H10 > F10.ZIP          1000 bytes"), std::string::npos);
    EXPECT_EQ(shown.find("11 > "), std::string::npos);
    std::size_t notice = shown.find("Fichier: F*.ZIP       NOT AVAILABLE");
    EXPECT_NE(notice, std::string::npos);
    EXPECT_NE(shown.find(done_notice, notice), std::string::npos);
    expect_log(board.path, ten, times.started, times.ended);
    EXPECT_EQ(names_in(download_path(board.path)), ten);
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), {{flag_set_a_at, 0x01}});
}

TEST(FileRequest, TheLineEditorEndsAtTheSeventiethCharacter) {
    TempDir board;
    write_board(board.path, request_board(1000, 0, 0));
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 10}}}});
    DoorRun run;
    start_door(run, {.board = board.path, .args = both_flags, .line = CallerLine::pty});
    ASSERT_TRUE(wait_for_remote(run, protocol_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, "2"));
    ASSERT_TRUE(wait_for_remote(run, line_prompt)) << printable(remote_bytes(run));
    // A key above 127 from the operator's keyboard is no character of the line.
    send_local(run, "\xE9");
    std::this_thread::sleep_for(300ms);
    // A backspace on the empty line, one that erases X, code 127 as a character, and spaces
    // up to the 70th character; the Z after it is never read.
    std::string typed = "ONE.ZIP \x7F" + std::string(61, ' ');
    ASSERT_TRUE(send_remote(run, "\bONX\bE.ZIP \x7F" + std::string(61, ' ') + "Z"));
    ASSERT_EQ(wait_exit(run, 30s), 0);

    ASSERT_EQ(typed.size(), 70u);
    std::string shown = after_line_prompt(run);
    // Without Enter the colour stays the input colour: the listing follows the echo at once.
    EXPECT_TRUE(shown.starts_with("ONX\x1b[D \x1b[DE.ZIP \x7F" + std::string(61, ' ') +
                                  "\x1b[8;3H  1 > ONE.ZIP"))
        << printable(shown);
    EXPECT_NE(shown.find(done_notice), std::string::npos);
    EXPECT_EQ(names_in(download_path(board.path)), (std::vector<std::string>{"ONE.ZIP"}));
}

struct ShortLineCase {
    std::string name;
    std::string line;
    bool searched;  // three spaces count as a line: the search runs and finds no names
};

void PrintTo(const ShortLineCase& tested, std::ostream* out) {
    *out << tested.name;
}

class ShortLine : public ::testing::TestWithParam<ShortLineCase> {};

TEST_P(ShortLine, EndsTheRequestWithNothingTaken) {
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = {0x81, 0x02, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"AB", 10}, {"ONE.ZIP", 10}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    RequestTimes times;
    ASSERT_EQ(run_request(run, board.path, "2", GetParam().line, times), 0);

    std::string shown = after_line_prompt(run);
    EXPECT_EQ(shown.find("NOT AVAILABLE"), std::string::npos) << printable(shown);
    EXPECT_EQ(shown.find(done_notice), std::string::npos);
    EXPECT_EQ(fs::exists(board / "xferdwl.log"), GetParam().searched);
    if (GetParam().searched) {
        EXPECT_EQ(read_text(board / "xferdwl.log"), "");
    }
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_TRUE(names_in(download_path(board.path)).empty());
    EXPECT_EQ(local_bytes(run).find("Cannot"), std::string::npos) << "no batch was run";
    // Both transfer flags withdrawn, none raised.
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"),
                        {{flag_set_a_at, 0x80}, {flag_set_b_at, 0x00}});
}

INSTANTIATE_TEST_SUITE_P(FileRequest, ShortLine,
                         ::testing::Values(ShortLineCase{"EnterAlone", "\r", false},
                                           ShortLineCase{"TwoCharacters", "AB\r", false},
                                           ShortLineCase{"ThreeSpaces", "   \r", true}),
                         [](const ::testing::TestParamInfo<ShortLineCase>& each) {
                             return each.param.name;
                         });

TEST(FileRequest, TheOperatorsKeyBetweenNamesCutsTheRequestShortAndNothingIsCopied) {
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = {0x01, 0x00, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 10}}}});
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    // The key comes during the real pause after the notice.
    start_door(
        run,
        {.board = board.path, .args = both_flags, .line = CallerLine::pty, .real_pauses = true});
    type_request(run, "2", "NONE.ZIP ONE.ZIP\r");
    ASSERT_TRUE(wait_for_remote(run, "Fichier: NONE.ZIP")) << printable(remote_bytes(run));
    send_local(run, "\x1bOP");  // F1: back to the BBS
    ASSERT_EQ(wait_exit(run, 30s), 0);

    std::string shown = after_line_prompt(run);
    EXPECT_EQ(shown.find("1 > ONE.ZIP"), std::string::npos) << printable(shown);
    EXPECT_EQ(shown.find(done_notice), std::string::npos);
    EXPECT_NE(local_bytes(run).find(cut_short_text), std::string::npos);
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_TRUE(names_in(download_path(board.path)).empty());
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), {{flag_set_a_at, 0x00}});
}

struct NowhereCase {
    std::string name;
    std::vector<std::string> args;
    bool log_is_a_directory;
    std::string_view local_text;  // why, on the local screen
    std::string protocol_key;
    std::string line;
    std::vector<std::string> notices;  // the names the caller hears are not available, in order
};

void PrintTo(const NowhereCase& tested, std::ostream* out) {
    *out << tested.name;
}

// The not-available notice of a name on row 6, then, after its pause, the row erased.
std::string notice_of(const std::string& name) {
    std::string padded = name + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ');
    return "\x1b[1m\x1b[5;37;41m\x1b[6;11HFichier: " + padded +
           " NOT AVAILABLE ou LIMITS EXCEEDED \x1b[6H\x1b[0m\x1b[K";
}

class NowhereToPutTheFiles : public ::testing::TestWithParam<NowhereCase> {};

TEST_P(NowhereToPutTheFiles, TakesNoFileSetsNoFlagAndSaysWhy) {
    const NowhereCase& c = GetParam();
    TempDir board;
    BoardFiles files = request_board(1000, 0, 0);
    files.caller->flags = {0x01, 0x00, 0x00, 0x00};
    write_board(board.path, files);
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 10}, {"TWO.ZIP", 10}}}});
    if (c.log_is_a_directory) fs::create_directory(board / "xferdwl.log");
    Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun run;
    start_door(run, {.board = board.path, .args = c.args, .line = CallerLine::pty});
    type_request(run, c.protocol_key, c.line);
    ASSERT_EQ(wait_exit(run, 30s), 0);

    EXPECT_NE(local_bytes(run).find(c.local_text), std::string::npos)
        << printable(local_bytes(run));
    std::string shown = before_last(after_line_prompt(run), exit_clear_bytes);
    std::string notices;
    for (const std::string& name : c.notices) notices += notice_of(name);
    // Every notice the caller gets, and nothing else before the exit path's clear.
    std::size_t first = shown.find("\x1b[1m\x1b[5;37;41m");
    EXPECT_EQ(first == std::string::npos ? std::string() : shown.substr(first), notices)
        << printable(shown);
    EXPECT_EQ(shown.find("1 > "), std::string::npos);
    EXPECT_EQ(shown.find(done_notice), std::string::npos);
    EXPECT_FALSE(fs::exists(board / "dwdolbin.bat"));
    EXPECT_FALSE(fs::exists(board / "ONE.ZIP")) << "copied into the exchange directory";
    EXPECT_FALSE(fs::exists(board / "drive_c" / "NODIR")) << "copied as the missing directory";
    EXPECT_TRUE(names_in(download_path(board.path)).empty());
    expect_only_changes(before, read_file(board / "EXITINFO.BBS"), {{flag_set_a_at, 0x00}});
}

INSTANTIATE_TEST_SUITE_P(
    FileRequest, NowhereToPutTheFiles,
    ::testing::Values(NowhereCase{"LogCannotBeOpened",
                                  both_flags,
                                  true,
                                  "Unable to write xferdwl.log: no file is requested",
                                  "2",
                                  "ONE.ZIP\r",
                                  {}},
                      NowhereCase{"NoDownloadDirectory",
                                  {"FA1", "XB2", "T30", "B2400"},
                                  false,
                                  "No download directory (switch D): no file is requested",
                                  "2",
                                  "ONE.ZIP  TWO.ZIP\r",
                                  {"ONE.ZIP", "TWO.ZIP"}},
                      NowhereCase{"MissingDownloadDirectory",
                                  {"DC:\\NODIR", "FA1", "XB2", "T30", "B2400"},
                                  false,
                                  "No download directory C:\\NODIR: no file is requested",
                                  "2",
                                  "ONE.ZIP TWO.ZIP\r",
                                  {"ONE.ZIP", "TWO.ZIP"}},
                      // The single-file request looks at its one name only.
                      NowhereCase{"MissingDownloadDirectorySingleFile",
                                  {"DC:\\NODIR\\", "FA1", "XB2", "T30", "B2400"},
                                  false,
                                  "No download directory C:\\NODIR: no file is requested",
                                  "1",
                                  "ONE.ZIP\r",
                                  {"ONE.ZIP"}}),
    [](const ::testing::TestParamInfo<NowhereCase>& each) { return each.param.name; });

// xferdwl.log on a disk that is full: the accepted file's line is missing whole, the operator
// reads which, and nothing is copied; once there is room again, the next request's line starts
// a line of its own.
TEST(FileRequest, ALogLineAFullDiskCannotTakeLeavesTheLogAsItWasAndCopiesNothing) {
    SmallDisk disk(64 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    TempDir board;
    write_board(board.path, request_board(1000, 0, 0));
    write_areas(board.path, {{"A0", 10, {{"ONE.ZIP", 10}}}});
    const std::string old = whole_lines(disk_page_bytes() - 10);
    write_file(disk / "xferdwl.log", old);
    fs::create_symlink(disk / "xferdwl.log", board / "xferdwl.log");
    disk.fill();

    DoorRun run;
    RequestTimes times;
    ASSERT_EQ(run_request(run, board.path, "2", "ONE.ZIP\r", times), 0);
    EXPECT_NE(local_bytes(run).find(
                  "Unable to write xferdwl.log: the line of ONE.ZIP is missing, no file is copied"),
              std::string::npos)
        << printable(local_bytes(run));
    EXPECT_EQ(read_text(disk / "xferdwl.log"), old);
    EXPECT_EQ(remote_bytes(run).find(done_notice), std::string::npos);
    EXPECT_TRUE(names_in(download_path(board.path)).empty());

    fs::remove(disk / "FILLER");
    DoorRun next;
    ASSERT_EQ(run_request(next, board.path, "2", "ONE.ZIP\r", times), 0);
    const std::string log = read_text(disk / "xferdwl.log");
    ASSERT_EQ(log.substr(0, old.size()), old);
    const std::string added = log.substr(old.size());
    EXPECT_TRUE(added == log_lines({"ONE.ZIP"}, times.started) ||
                added == log_lines({"ONE.ZIP"}, times.ended))
        << printable(added);
    EXPECT_EQ(names_in(download_path(board.path)), std::vector<std::string>{"ONE.ZIP"});
}
