// Several nodes of one board: doors running at once, each in its own node directory, sharing
// FILES.RA, the areas and their lists, USERS.BBS and the logs through the drive link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/path_for.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int refused_per_node = 20;
constexpr int accepted_per_node = 3;
constexpr const char* shared_logs[] = {"radupli.log", "newupl.log", "xferdwl.log"};
constexpr std::string_view done_notice = " Requested files are transfered ";
// As the console shows it, its line feeds returning to column 1.
constexpr std::string_view another_door =
    "\r\nAnother FILEWARDEN is running in this node directory\r\n";
constexpr const char* node_guard = "fileward.lck";  // the guard a door holds in its node

fs::path drive(const fs::path& board) {
    return board / "drive_c";
}

std::string two_digits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string caller_name(int node) {
    return "Caller Of Node " + std::to_string(node);
}

std::string refused_name(int node, int n) {
    return "N" + std::to_string(node) + "F" + two_digits(n) + ".EXE";
}

std::string accepted_name(int node, int n) {
    return "N" + std::to_string(node) + "A" + std::to_string(n) + ".TXT";
}

// The shared part of the board: drive C: with the BBS's system directory, the uploads area
// C:\UP and the area C:\GAMES, FILES.RA, and the logs every node appends to.
void write_shared_board(const fs::path& board) {
    fs::create_directories(drive(board) / "RA");
    fs::create_directories(drive(board) / "UP");
    fs::create_directories(drive(board) / "GAMES");
    write_bytes(board / "FILES.RA", files_ra({{"C:\\UP", "", 10}, {"C:\\GAMES", "", 10}}));
    write_bytes(drive(board) / "RA" / "USERS.BBS", users_bbs(*typical_board().users));
    write_text(drive(board) / "GAMES" / "GAME1.ZIP", std::string(2000, '1'));
    write_text(drive(board) / "GAMES" / "GAME2.ZIP", std::string(3000, '2'));
    write_text(drive(board) / "GAMES" / "files.bbs",
               "GAME1.ZIP  The first game\r\nGAME2.ZIP  The second game\r\n");
    for (const char* log : shared_logs) write_text(board / log, "");
}

// A node directory: its own CONFIG.RA, EXITINFO.BBS, LIMITS.CTL, UNWANTED.FIL, RA-UDUP.DAT and
// system log; C:, FILES.RA and the logs lead to the shared board.
fs::path write_node(const fs::path& board, int node, const std::vector<std::string>& uploads) {
    fs::path dir = board / ("node" + std::to_string(node));
    fs::create_directories(dir);
    fs::create_directory_symlink("../drive_c", dir / "C:");
    fs::create_symlink("../FILES.RA", dir / "FILES.RA");
    for (const char* log : shared_logs) fs::create_symlink(std::string("../") + log, dir / log);

    BoardFiles files = typical_board();
    files.config.log_path = "C:\\RA\\NODE" + std::to_string(node) + ".LOG";
    files.caller->name = caller_name(node);
    write_bytes(dir / "CONFIG.RA", config_ra(files.config));
    write_bytes(dir / "EXITINFO.BBS", exitinfo(*files.caller));
    write_text(dir / "LIMITS.CTL", limits_ctl(*files.limits));
    write_text(dir / "UNWANTED.FIL", ".EXE\r\n");
    write_text(dir / "RA-UDUP.DAT", std::string_view("Sat Dec 19 05:45:00 2026\r\n\0", 27));
    std::string log;
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        log += "> 19 Dec 06:" + two_digits(static_cast<int>(i / 60)) + ":" +
               two_digits(static_cast<int>(i % 60)) + " Upload [Zmodem] C:\\UP\\" + uploads[i] +
               "\r\n";
    }
    write_text(drive(board) / "RA" / ("NODE" + std::to_string(node) + ".LOG"), log);
    return dir;
}

// The lines of a DOS text, without their CR LF; a last line without one is kept as it is.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// How many lines of the log begin with each prefix; each line must begin with one of them.
void expect_each_once(const std::string& log, const std::vector<std::string>& prefixes,
                      std::string_view ending) {
    std::map<std::string, int> seen;
    for (const std::string& line : lines_of(log)) {
        auto found = std::find_if(prefixes.begin(), prefixes.end(),
                                  [&](const std::string& p) { return line.starts_with(p); });
        EXPECT_NE(found, prefixes.end()) << "a line no door wrote whole: " << printable(line);
        EXPECT_TRUE(line.ends_with(ending)) << printable(line);
        if (found != prefixes.end()) ++seen[*found];
    }
    for (const std::string& prefix : prefixes) {
        EXPECT_EQ(seen[prefix], 1) << printable(prefix);
    }
}

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

std::string right_aligned(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

TEST(SeveralNodes, FourDoorsRefuseInOneAreaAndRequestTheSameFilesLosingNoLine) {
    TempDir board;
    write_shared_board(board.path);
    const std::vector<int> upload_nodes = {1, 2};
    const std::vector<int> request_nodes = {3, 4};

    // The uploads area's list: other files between the uploads of both nodes.
    std::string list = "-- Uploads of all nodes --\r\n";
    std::string kept = list;
    std::map<int, std::vector<std::string>> uploads;
    for (int n = 0; n < refused_per_node; ++n) {
        std::string other = "OLD" + two_digits(n) + ".ZIP  An older file of the area, kept\r\n";
        list += other;
        kept += other;
        for (int node : upload_nodes) {
            std::string name = refused_name(node, n);
            write_text(drive(board.path) / "UP" / name, "MZ program " + name);
            list += name + "  A program nobody wants on this board\r\n";
            uploads[node].push_back(name);
            if (n % 7 == 3) {
                std::string text = accepted_name(node, n / 7);
                write_text(drive(board.path) / "UP" / text, "text " + text);
                std::string line = text + "  A text file with a description long enough\r\n";
                list += line;
                kept += line;
                uploads[node].push_back(text);
            }
        }
    }
    write_text(drive(board.path) / "UP" / "files.bbs", list);

    std::vector<std::unique_ptr<DoorRun>> runs;
    for (int node : upload_nodes) {
        fs::path dir = write_node(board.path, node, uploads[node]);
        runs.push_back(std::make_unique<DoorRun>());
        start_door(*runs.back(), {.board = dir, .args = {"U"}});
    }
    for (int node : request_nodes) {
        fs::path dir = write_node(board.path, node, {});
        fs::create_directories(drive(board.path) / ("DL" + std::to_string(node)));
        runs.push_back(std::make_unique<DoorRun>());
        start_door(*runs.back(),
                   {.board = dir,
                    .args = {"DC:\\DL" + std::to_string(node), "FA1", "XB2", "T30", "B2400"},
                    .line = CallerLine::pty});
    }
    for (std::size_t i = upload_nodes.size(); i < runs.size(); ++i) {
        DoorRun& run = *runs[i];
        ASSERT_TRUE(wait_for_remote(run, "Transfert Protocol:", 30s))
            << printable(remote_bytes(run));
        ASSERT_TRUE(send_remote(run, "2"));
        ASSERT_TRUE(wait_for_remote(run, "Titles >: ")) << printable(remote_bytes(run));
        ASSERT_TRUE(send_remote(run, "GAME1.ZIP GAME2.ZIP\r"));
    }
    for (auto& run : runs) {
        ASSERT_EQ(wait_exit(*run, 90s), 0) << printable(local_bytes(*run));
        EXPECT_EQ(exit_path_fault(local_bytes(*run), ScreenBytes::cp437), "");
    }

    // Every refused line is gone once, every other line is there once, in its place.
    EXPECT_EQ(read_text(drive(board.path) / "UP" / "files.bbs"), kept);
    EXPECT_FALSE(fs::exists(drive(board.path) / "UP" / "files.bKK"));
    std::vector<std::string> refused_lines;
    std::vector<std::string> accepted_lines;
    for (int node : upload_nodes) {
        for (const std::string& name : uploads[node]) {
            bool refused = name.ends_with(".EXE");
            EXPECT_EQ(fs::exists(drive(board.path) / "UP" / name), !refused) << name;
            if (refused) {
                refused_lines.push_back(name + "\t" + padded(caller_name(node), 36) + " refused ");
            } else {
                accepted_lines.push_back(name + " \t " + padded(caller_name(node), 36) + " ");
            }
        }
    }
    expect_each_once(read_text(board / "radupli.log"), refused_lines, " 2026");
    expect_each_once(read_text(board / "newupl.log"), accepted_lines, " 2026");

    std::vector<std::string> request_lines;
    for (int node : request_nodes) {
        EXPECT_NE(remote_bytes(*runs[node - 1]).find(done_notice), std::string::npos);
        for (const char* game : {"GAME1.ZIP", "GAME2.ZIP"}) {
            request_lines.push_back(right_aligned(game, 13) + " - " +
                                    right_aligned(caller_name(node), 36) + " ");
        }
        fs::path downloads = drive(board.path) / ("DL" + std::to_string(node));
        EXPECT_EQ(read_text(downloads / "GAME1.ZIP"), std::string(2000, '1'));
        EXPECT_EQ(read_text(downloads / "GAME2.ZIP"), std::string(3000, '2'));
    }
    // Each name requested by each node: the two nodes' lines are the same but for the caller.
    expect_each_once(read_text(board / "xferdwl.log"), request_lines, "");
    EXPECT_EQ(lines_of(read_text(board / "xferdwl.log")).size(), 4u);
}

// Two nodes check the uploads of the same last caller after the call, at once: the archiver
// that tests each node's upload waits until both are at work, so both doors have read the
// caller's record before either refuses. Each refusal is taken off the record as the other
// door left it: the caller's files uploaded are down by 2, and both uploads' Kb are charged.
TEST(SeveralNodes, TwoDoorsAfterOneCallersCallsEachTakeTheirRefusalOffTheRecord) {
    TempDir board;
    write_shared_board(board.path);
    const fs::path barrier = board / "archivers-at-work";
    const fs::path archivers = board / "archivers";
    fs::create_directories(barrier);
    fs::create_directories(archivers);
    write_text(archivers / "pkunzip",
               "#!/bin/sh\ntouch '" + barrier.string() + "/'$$\nn=0\nwhile [ $(ls '" +
                   barrier.string() +
                   "' | wc -l) -lt 2 ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
                   "exit 1\n");
    fs::permissions(archivers / "pkunzip", fs::perms::owner_all);
    PathFor path(archivers);
    std::string list;
    std::vector<fs::path> nodes;
    for (int node : {1, 2}) {
        const std::string name = "N" + std::to_string(node) + ".ZIP";
        write_text(drive(board.path) / "UP" / name, std::string(3000, 'z'));  // 2 Kb
        list += name + "  an archive whose description is long enough\r\n";
        nodes.push_back(write_node(board.path, node, {name}));
        write_bytes(nodes.back() / "LASTCALL.BBS", lastcall_bbs({{"John Caller", 2400}}));
    }
    write_text(drive(board.path) / "UP" / "files.bbs", list);

    std::vector<std::unique_ptr<DoorRun>> runs;
    for (const fs::path& node : nodes) {
        runs.push_back(std::make_unique<DoorRun>());
        start_door(*runs.back(), {.board = node, .args = {"A"}});
    }
    for (auto& run : runs) ASSERT_EQ(wait_exit(*run, 60s), 0) << printable(local_bytes(*run));

    EXPECT_EQ(std::distance(fs::directory_iterator(barrier), fs::directory_iterator()), 2);
    const Bytes users = read_file(drive(board.path) / "RA" / "USERS.BBS");
    const std::size_t at = 158;  // John Caller's record, the second
    EXPECT_EQ(word_at(users, at + 136), 4) << "files uploaded, 6 before";
    EXPECT_EQ(word_at(users, at + 140), 896) << "Kb uploaded, 900 before";
    EXPECT_EQ(word_at(users, at + 144), 124) << "Kb downloaded today, 120 before";
    EXPECT_EQ(word_at(users, at + 138), 18) << "files downloaded, as they were";
    EXPECT_EQ(read_text(drive(board.path) / "UP" / "files.bbs"), "");
    expect_each_once(read_text(board / "radupli.log"),
                     {"N1.ZIP\tJohn Caller                          bad CRC ",
                      "N2.ZIP\tJohn Caller                          bad CRC "},
                     " 2026");
}

// Another program holds the list's lock the whole time: the door waits a few seconds, tells
// the operator, and the list, its backup and the upload stay as they were.
TEST(SeveralNodes, AListLockedByAnotherProgramStaysAsItWas) {
    TempDir board;
    write_shared_board(board.path);
    const std::string list = "N1F00.EXE  A program nobody wants on this board\r\nOLD.ZIP  Kept\r\n";
    write_text(drive(board.path) / "UP" / "files.bbs", list);
    write_text(drive(board.path) / "UP" / "N1F00.EXE", "MZ");
    fs::path node = write_node(board.path, 1, {"N1F00.EXE"});

    int held = open((drive(board.path) / "UP" / "files.bbs").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_SETLK, &whole), 0);

    DoorRun run;
    start_door(run, {.board = node, .args = {"U"}});
    ASSERT_EQ(wait_exit(run, 40s), 0) << printable(local_bytes(run));
    close(held);

    EXPECT_NE(local_bytes(run).find("Unable to lock C:\\UP\\files.bbs: another door holds it, "
                                    "the list stays as it was"),
              std::string::npos)
        << printable(local_bytes(run));
    EXPECT_EQ(read_text(drive(board.path) / "UP" / "files.bbs"), list);
    EXPECT_FALSE(fs::exists(drive(board.path) / "UP" / "files.bAK"));
    EXPECT_FALSE(fs::exists(drive(board.path) / "UP" / "files.bKK"));
    EXPECT_TRUE(fs::exists(drive(board.path) / "UP" / "N1F00.EXE")) << "kept with its line";
}

// Another program holds the lock of the last caller's record the whole time: the refusal's
// correction waits a few seconds, the operator is told, and no byte of the user file changes.
TEST(SeveralNodes, ACallersRecordLockedByAnotherProgramStaysAsItWas) {
    TempDir board;
    write_shared_board(board.path);
    write_text(drive(board.path) / "UP" / "files.bbs", "N1F00.EXE  A program nobody wants\r\n");
    write_text(drive(board.path) / "UP" / "N1F00.EXE", "MZ");
    fs::path node = write_node(board.path, 1, {"N1F00.EXE"});
    write_bytes(node / "LASTCALL.BBS", lastcall_bbs({{"John Caller", 2400}}));
    const fs::path users = drive(board.path) / "RA" / "USERS.BBS";
    const Bytes before = read_file(users);

    int held = open(users.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    record.l_start = 158;  // John Caller's record, the second
    record.l_len = 158;
    ASSERT_EQ(fcntl(held, F_SETLK, &record), 0);

    DoorRun run;
    start_door(run, {.board = node, .args = {"A"}});
    ASSERT_EQ(wait_exit(run, 40s), 0) << printable(local_bytes(run));
    close(held);

    EXPECT_NE(local_bytes(run).find(
                  "Unable to lock the caller's record in USERS.BBS: it stays as it was"),
              std::string::npos)
        << printable(local_bytes(run));
    EXPECT_EQ(read_file(users), before);
    EXPECT_TRUE(read_text(board / "radupli.log").starts_with("N1F00.EXE\tJohn Caller "));
}

// The BBS started a second door in a node directory where one is still running: it says so
// and ends at once; the first door's F3 is what the BBS finds in EXITINFO.BBS afterwards.
TEST(SeveralNodes, ASecondDoorInARunningNodesDirectoryEndsTouchingNothing) {
    TempDir board;
    write_board(board.path, typical_board());
    const Bytes before = read_file(board / "EXITINFO.BBS");
    DoorRun first;
    start_door(first, {.board = board.path, .args = {"T30", "S"}});
    ASSERT_TRUE(wait_for_local(first, any_key_prompt)) << printable(local_bytes(first));

    age_file(board / "EXITINFO.BBS");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"T30", "S", "B2400"}, std::vector<std::string>{"A"}}) {
        DoorRun second;
        start_door(second, {.board = board.path, .args = args, .line = CallerLine::pty});
        ASSERT_EQ(wait_exit(second, 15s), 0);
        std::string local = local_bytes(second);
        EXPECT_NE(local.find(another_door), std::string::npos) << printable(local);
        EXPECT_EQ(local.find("FILEWARDEN \xFE"), std::string::npos) << "no banner";
        EXPECT_EQ(local.find(" FILEWARDEN vers. 3.0F"), std::string::npos) << "no exit path";
        EXPECT_EQ(remote_bytes(second), "") << "nothing for the caller";
    }
    EXPECT_FALSE(written_since_aged(board / "EXITINFO.BBS"));
    EXPECT_EQ(read_file(board / "EXITINFO.BBS"), before);
    EXPECT_FALSE(fs::exists(board / "RA-UDUP.DAT"));
    EXPECT_TRUE(fs::exists(board / node_guard)) << "the first door's guard is left to it";

    send_local(first, "\x1bOR");
    ASSERT_EQ(wait_exit(first), 0);
    EXPECT_FALSE(fs::exists(board / node_guard)) << "the first door removed its guard";
    const Bytes after = read_file(board / "EXITINFO.BBS");
    EXPECT_EQ(word_at(after, 373), 0) << "security 0 after F3";
    EXPECT_EQ(word_at(after, 387), 1000) << "minutes used after F3";
}

// The BBS keeps its node's EXITINFO.BBS locked while its door runs, the way DOS share modes
// reach the host: a write lock of the whole file and an exclusive flock, both held by the BBS's
// own process. The door runs its whole call and writes the caller's record back all the same.
TEST(SeveralNodes, ABbsHoldingItsExitinfoLockedDoesNotStopTheDoor) {
    TempDir board;
    write_shared_board(board.path);
    fs::path node = write_node(board.path, 1, {});
    age_file(node / "EXITINFO.BBS");

    int held = open((node / "EXITINFO.BBS").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_SETLK, &whole), 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    DoorRun run;
    start_door(run, {.board = node, .args = {"U"}});
    ASSERT_EQ(wait_exit(run, 30s), 0) << printable(local_bytes(run));
    close(held);

    const std::string local = local_bytes(run);
    EXPECT_EQ(local.find(another_door), std::string::npos) << printable(local);
    EXPECT_EQ(exit_path_fault(local, ScreenBytes::cp437), "") << printable(local);
    EXPECT_TRUE(written_since_aged(node / "EXITINFO.BBS")) << "the caller's record went back";
    EXPECT_TRUE(fs::exists(node / "RA-UDUP.DAT")) << "the upload check ran";
    EXPECT_FALSE(fs::exists(node / node_guard));
}

}  // namespace
