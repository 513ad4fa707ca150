#include "tests/support/door_board.h"

#include <gtest/gtest.h>

#include <cassert>
#include <cstdlib>
#include <string>

// A caller of level 50 with a peer of the same level ahead in every counter and a sysop above.
BoardFiles typical_board() {
    BoardFiles board;
    board.config.sys_path = "C:\\RA\\";
    board.config.idle_timeout = 120;
    UserFields caller;
    caller.name = "John Caller";
    caller.security = 50;
    caller.msgs_posted = 12;
    caller.last_read = 340;
    caller.calls = 40;
    caller.uploads = 6;
    caller.downloads = 18;
    caller.upload_kb = 900;
    caller.download_kb = 2700;
    caller.today_kb = 120;
    caller.minutes_used = 15;
    board.caller = caller;

    UserFields sysop = compared_user("Sysop", 100, 400, 60, 9000, 20, 3000, 300);
    UserFields peer = compared_user("Jane Peer", 50, 80, 12, 1800, 36, 5400, 24);
    board.users = std::vector<UserFields>{sysop, caller, peer};

    LimitsLine guests{10, 30, {100, 100, 100, 100, 100}, 0, 0};
    LimitsLine members{50, 60, {200, 250, 300, 350, 400}, 5, 10};
    LimitsLine staff{100, 120, {1000, 1000, 1000, 1000, 1000}, 0, 0};
    board.limits = std::vector<LimitsLine>{guests, members, staff};
    return board;
}

// The flag bytes and the counters, nothing else.
bool exitinfo_written_back(std::size_t at) {
    return (at >= exitinfo_flag_sets_at && at < exitinfo_flag_sets_end) ||
           (at >= exitinfo_counters_at && at < exitinfo_counters_end);
}

// Runs the sample board's writer on dir, its output out of the way.
void make_sample_board(const std::filesystem::path& dir) {
    std::string command =
        std::string(FILEWARDEN_SAMPLE_BOARD) + " '" + dir.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Writes each file the board has and removes each it has not.
void write_board(const std::filesystem::path& dir, const BoardFiles& board) {
    std::filesystem::path system_dir = dir / "drive_c" / "RA";
    std::filesystem::create_directories(system_dir);
    // The board reaches drive C: through the entry "C:" of its exchange directory.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "C:")))
        std::filesystem::create_directory_symlink("drive_c", dir / "C:");
    auto put = [](const std::filesystem::path& path, bool present, auto&& bytes) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        if (present) write_bytes(path, bytes());
    };
    put(dir / "CONFIG.RA", board.write_config, [&] { return config_ra(board.config); });
    put(dir / "EXITINFO.BBS", board.caller.has_value(), [&] { return exitinfo(*board.caller); });
    put(dir / "LIMITS.CTL", board.limits.has_value(), [&] {
        std::string text = limits_ctl(*board.limits);
        return BoardBytes(text.begin(), text.end());
    });
    put(system_dir / "USERS.BBS", board.users.has_value(), [&] { return users_bbs(*board.users); });
}

// USERS.BBS under the folder that C: leads to.
std::filesystem::path users_bbs_path(const std::filesystem::path& dir) {
    return dir / "drive_c" / "RA" / "USERS.BBS";
}

// A little-endian word of a file.
std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    assert(at + 1 < bytes.size());
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The text n times over.
std::string repeated(std::string_view text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// The typical board with the uploads in C:\UP, listed and logged in order, and an older watermark.
std::filesystem::path write_uploads_board(const std::filesystem::path& dir,
                                          const std::vector<UploadInUp>& uploads) {
    assert(uploads.size() <= 60);
    write_board(dir, typical_board());
    const std::filesystem::path up = dir / "drive_c" / "UP";
    std::filesystem::create_directories(up);
    write_bytes(dir / "FILES.RA", files_ra({{"C:\\UP", "", 10}}));
    std::string listed;
    std::string log;
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        write_text(up / uploads[i].name, uploads[i].contents);
        listed += uploads[i].listed;
        const std::string second = (i < 10 ? "0" : "") + std::to_string(i);
        log += "> 19 Dec 06:00:" + second + " Upload [Z] C:\\UP\\" + uploads[i].name + "\r\n";
    }
    write_text(up / "files.bbs", listed);
    write_text(dir / "drive_c" / "RA" / "RA.LOG", log);
    write_text(dir / "RA-UDUP.DAT", std::string_view("Sat Dec 19 05:45:00 2026\r\n\0", 27));
    return up;
}
