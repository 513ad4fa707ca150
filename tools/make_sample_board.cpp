// Writes a small, consistent sample board: the exchange directory with CONFIG.RA,
// EXITINFO.BBS, LASTCALL.BBS, LIMITS.CTL, FILES.RA, UNWANTED.FIL and RA-UDUP.DAT, and drive C:
// behind a link, with the BBS's system directory and its log, the file areas, the uploads area
// and the download directory of the file request.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_writer.h"
#include "tools/sample_archives.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* drive_link_name = "C:";
constexpr const char* drive_dir_name = "drive_c";

// One user as the sample board holds them, counters in the order of the comparison.
UserFields user(const char* name, std::uint16_t security, std::uint16_t calls,
                std::uint16_t uploads, std::uint16_t upload_kb, std::uint16_t downloads,
                std::uint16_t download_kb, std::uint16_t msgs_posted) {
    UserFields fields = compared_user(name, security, calls, uploads, upload_kb, downloads,
                                      download_kb, msgs_posted);
    fields.last_read = static_cast<std::uint16_t>(msgs_posted * 7 + 100);
    return fields;
}

// The caller of the sample call, at level 50; best of the level in files uploaded only.
UserFields sample_caller() {
    UserFields caller = user("Mary Walker", 50, 120, 34, 2600, 58, 4100, 45);
    caller.flags = {0x81, 0x00, 0x04, 0x00};
    caller.today_kb = 150;
    caller.minutes_used = 12;
    return caller;
}

// The users of the board: the sysop at level 100 leads every counter overall, the caller's
// level has users ahead of the caller in most counters, the new users at level 10 trail.
std::vector<UserFields> sample_users() {
    std::vector<UserFields> users = {
        user("Erik Lindqvist", 100, 400, 85, 6500, 116, 9800, 180),
        user("Nora Quist", 100, 260, 40, 5200, 90, 7600, 95),
        user("Tom Hadley", 50, 200, 12, 900, 96, 8200, 30),
        user("Anna Berg", 50, 80, 20, 3900, 40, 2500, 60),
        sample_caller(),
        user("Karl Jensen", 50, 150, 5, 300, 70, 5200, 12),
        user("Lena Fischer", 50, 64, 9, 1200, 33, 2900, 18),
        user("Pete Novak", 10, 42, 1, 40, 15, 600, 150),
        user("Ruth Olsen", 10, 9, 0, 0, 3, 120, 2),
        user("Sam Becker", 10, 3, 0, 0, 0, 0, 0),
        user("Ida Marsh", 10, 25, 2, 180, 11, 950, 7),
        user("Victor Hale", 10, 1, 0, 0, 0, 0, 0),
    };
    for (UserFields& each : users) each.minutes_used = static_cast<std::uint16_t>(each.calls % 45);
    return users;
}

// The calls of the day: the sysop looked in, another user called, and the sample caller
// called last, at 2400 bits per second.
std::vector<LastCall> sample_last_calls() {
    return {{"Erik Lindqvist", 0}, {"Tom Hadley", 9600}, {sample_caller().name, 2400}};
}

// LIMITS.CTL for the three levels of the board, in ascending order.
std::vector<LimitsLine> sample_limits() {
    return {
        {10, 30, {100, 200, 300, 400, 500}, 0, 0},
        {50, 60, {200, 500, 1000, 1500, 2000}, 10, 10},
        {100, 120, {1000, 2000, 4000, 6000, 8000}, 0, 0},
    };
}

// A file of the sample areas: its name and size; the bytes spell out which file it is.
struct SampleFile {
    const char* name;
    std::size_t bytes;
};

// One area of the sample board, under C:\FILES\.
struct SampleArea {
    const char* dir;
    std::uint16_t security;
    std::vector<SampleFile> files;
};

// Three areas Mary may reach and one for the sysop only; README.TXT lies in two of them,
// so a request for it takes it twice.
std::vector<SampleArea> sample_areas() {
    return {
        {"UTILS", 10, {{"PKZ204G.EXE", 202574}, {"LIST90.ZIP", 98304}, {"README.TXT", 1800}}},
        {"GAMES", 10, {{"TETRIS.ZIP", 41250}, {"CHESS.LZH", 150000}, {"README.TXT", 2300}}},
        {"TEXTS", 50, {{"FOSSIL.DOC", 12800}, {"RA_FAQ.TXT", 64000}}},
        {"SYSOP", 100, {{"USERS.ZIP", 30000}}},
    };
}

// The file's bytes: a line naming it, repeated to its size.
std::string sample_contents(const SampleArea& area, const SampleFile& file) {
    std::string line =
        std::string("Sample file ") + area.dir + "\\" + file.name + " of the board.\r\n";
    std::string contents;
    while (contents.size() < file.bytes) contents += line;
    contents.resize(file.bytes);
    return contents;
}

// FILES.RA, the areas' directories under drive_c/FILES with their files and files.bbs.
void write_sample_areas(const fs::path& dir) {
    std::vector<FileAreaFields> records;
    for (const SampleArea& area : sample_areas()) {
        const fs::path area_dir = dir / drive_dir_name / "FILES" / area.dir;
        fs::create_directories(area_dir);
        std::string list;
        for (const SampleFile& file : area.files) {
            write_text(area_dir / file.name, sample_contents(area, file));
            list += std::string(file.name) + "  A sample file of the " + area.dir + " area\r\n";
        }
        write_text(area_dir / "files.bbs", list);
        records.push_back({std::string("C:\\FILES\\") + area.dir, "", area.security});
    }
    records.push_back({"C:\\FILES\\UPLOADS", "", 10});
    write_bytes(dir / "FILES.RA", files_ra(records));
}

// The system log in its first style: an older day, then the day of the watermark, whose
// uploads after 05:45:00 are the ones to check; one of them is no longer on disk.
std::string sample_log() {
    return "> 18 Dec 22:10:03 Tom Hadley logged on at 2400 bps\r\n"
           "> 18 Dec 22:14:40 Upload [Zmodem] C:\\FILES\\UPLOADS\\OLDGAME.ZIP\r\n"
           "> 18 Dec 22:31:55 Tom Hadley logged off\r\n"
           "> 19 Dec 05:40:12 Karl Jensen logged on at 9600 bps\r\n"
           "> 19 Dec 05:44:58 Upload [Zmodem] C:\\FILES\\UPLOADS\\OLDGAME.ZIP\r\n"
           "> 19 Dec 05:45:30 Karl Jensen logged off\r\n"
           "> 19 Dec 05:46:01 Mary Walker logged on at 2400 bps\r\n"
           "> 19 Dec 05:47:30 Upload [Zmodem] C:\\FILES\\UPLOADS\\NEWTOOL.ZIP\r\n"
           "> 19 Dec 05:49:02 Upload [Zmodem] C:\\FILES\\UPLOADS\\PATCH.EXE\r\n"
           "> 19 Dec 05:50:44 Upload [Zmodem] C:\\FILES\\UPLOADS\\BROKEN.ZIP\r\n"
           "> 19 Dec 05:52:10 Upload [Zmodem] C:\\FILES\\UPLOADS\\GONE.ZIP\r\n"
           "> 19 Dec 05:53:27 Upload [Zmodem] C:\\FILES\\UPLOADS\\TETRIS.ARC\r\n"
           "> 19 Dec 05:55:03 Upload [Zmodem] C:\\FILES\\UPLOADS\\LOGO.GIF\r\n"
           "> 19 Dec 05:58:40 Mary Walker logged off\r\n";
}

// The uploads area's list: a heading, one line per upload, the last one's too short.
std::string uploads_list() {
    return "-- New uploads, not yet sorted --\r\n"
           "OLDGAME.ZIP   An older game from last week, still a good one\r\n"
           "NEWTOOL.ZIP   A new text tool for the board, version 1.2\r\n"
           "PATCH.EXE     Patch for the game of the month, runs by itself\r\n"
           "BROKEN.ZIP    Collection of modem utilities for the sysop\r\n"
           "TETRIS.ARC    Tetris again, packed with ARC this time\r\n"
           "LOGO.GIF  Nice\r\n";
}

// The uploads of the sample call, the system log that reports them, the list of unwanted
// names and the watermark of the previous check: one upload is accepted, one refused for
// each reason (an unwanted extension, a damaged archive, a name already in the games, a
// description too short), one is gone from the disk and an older one was checked before.
void write_sample_uploads(const fs::path& dir) {
    const fs::path uploads = dir / drive_dir_name / "FILES" / "UPLOADS";
    fs::create_directories(uploads);
    write_bytes(uploads / "OLDGAME.ZIP", stored_zip("OLDGAME.EXE", "MZ an older game"));
    write_bytes(uploads / "NEWTOOL.ZIP", stored_zip("NEWTOOL.EXE", std::string(3000, 'n')));
    write_text(uploads / "PATCH.EXE", "MZ patch");
    write_bytes(uploads / "BROKEN.ZIP",
                damaged(stored_zip("MODEM.TXT", std::string(2500, 'm')), 100));
    write_bytes(uploads / "TETRIS.ARC", stored_arc("TETRIS.EXE", "MZ tetris, once more"));
    write_bytes(uploads / "LOGO.GIF", BoardBytes(1500, 0x47));
    write_text(uploads / "files.bbs", uploads_list());

    write_text(dir / drive_dir_name / "RA" / "RA.LOG", sample_log());
    write_text(dir / "UNWANTED.FIL", ".EXE\r\n.COM\r\nCRACKS\r\n");
    // The previous check ran at 05:45 on Saturday; the board's log goes on from there.
    write_text(dir / "RA-UDUP.DAT", std::string_view("Sat Dec 19 05:45:00 2026\r\n\0", 27));
}

// The board as the BBS leaves it after the sample caller's last call, for the after-call check:
// the system log since the previous check holds that one call, with one upload that passes
// and one of an unwanted kind.
void write_after_call_log(const fs::path& dir) {
    write_text(dir / drive_dir_name / "RA" / "RA.LOG",
               "> 19 Dec 05:44:58 Upload [Zmodem] C:\\FILES\\UPLOADS\\OLDGAME.ZIP\r\n"
               "> 19 Dec 05:46:01 Mary Walker logged on at 2400 bps\r\n"
               "> 19 Dec 05:47:30 Upload [Zmodem] C:\\FILES\\UPLOADS\\NEWTOOL.ZIP\r\n"
               "> 19 Dec 05:49:02 Upload [Zmodem] C:\\FILES\\UPLOADS\\PATCH.EXE\r\n"
               "> 19 Dec 05:58:40 Mary Walker logged off\r\n");
}

// Makes DIR/C: a relative link to DIR/drive_c, replacing an old link of that name.
void link_drive(const fs::path& dir) {
    const fs::path link = dir / drive_link_name;
    if (fs::is_symlink(fs::symlink_status(link))) fs::remove(link);
    fs::create_directory_symlink(drive_dir_name, link);
}

// Writes the whole board into the exchange directory dir.
void make_sample_board(const fs::path& dir) {
    const UserFields caller = sample_caller();
    BoardConfig config;
    config.sys_path = "C:\\RA\\";
    config.sysop_name = "Erik Lindqvist";
    config.log_path = "C:\\RA\\RA.LOG";

    fs::create_directories(dir / drive_dir_name / "RA");
    link_drive(dir);
    write_bytes(dir / "CONFIG.RA", config_ra(config));
    write_bytes(dir / "EXITINFO.BBS", exitinfo(caller));
    write_bytes(dir / "LASTCALL.BBS", lastcall_bbs(sample_last_calls()));
    write_text(dir / "LIMITS.CTL", limits_ctl(sample_limits()));
    write_bytes(dir / drive_dir_name / "RA" / "USERS.BBS", users_bbs(sample_users()));
    write_sample_areas(dir);
    write_sample_uploads(dir);
    // The file request's download directory C:\DOWNLOAD, empty until a request copies into it.
    fs::create_directories(dir / drive_dir_name / "DOWNLOAD");
}

}  // namespace

int main(int argc, char** argv) {
    const bool after_call = argc == 3 && std::string_view(argv[2]) == "after-call";
    if (argc != 2 && !after_call) {
        std::fprintf(stderr, "usage: make_sample_board DIR [after-call]\n");
        return 2;
    }
    try {
        make_sample_board(argv[1]);
        if (after_call) write_after_call_log(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample_board: %s\n", error.what());
        return 1;
    }
    std::printf("sample board written to %s\n", argv[1]);
    return 0;
}
