// A board for the upload job's tests in a temporary directory: the exchange
// directory with FILES.RA, drive C: behind its link, areas and uploads written
// byte by byte; the caller's counters set by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "host/signals.h"
#include "tests/support/temp_dir.h"
#include "tools/board_writer.h"
#include "uploads/upload_in_hand.h"

struct UploadBoard : ::testing::Test {
    TempDir board;
    ChangeDir in_board{board.path};
    std::filesystem::path drive = board / "drive_c";

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        reset_call_state();
        forget_kept_listings();
        signals_reset();
        std::filesystem::create_directories(drive);
        std::filesystem::create_directory_symlink("drive_c", board / "C:");
        call.user_name = "Jane Uploader";
        call.security = 50;
        call.color_window = "<w>";
        call.color_alert = "<a>";
        call.color_panel = "<p>";
        call.color_reset = "<r>";
    }
    void TearDown() override { forget_kept_listings(); }

    // The host folder of a DOS directory on drive C: ("C:\FILES\UPLOADS\").
    std::filesystem::path on_drive(std::string dos) {
        std::filesystem::path path = drive;
        std::string rest = dos.substr(2);
        std::size_t at = 0;
        while (at < rest.size()) {
            std::size_t slash = rest.find('\\', at);
            if (slash == std::string::npos) slash = rest.size();
            if (slash > at) path /= rest.substr(at, slash - at);
            at = slash + 1;
        }
        return path;
    }

    void areas(const std::vector<FileAreaFields>& list) {
        write_bytes(board / "FILES.RA", files_ra(list));
        for (const FileAreaFields& area : list) {
            if (area.area_dir.size() > 2 && area.area_dir[1] == ':') {
                std::filesystem::create_directories(on_drive(area.area_dir));
            }
        }
    }

    // A file on drive C: with these bytes.
    void put(const std::string& dos_path, std::string_view bytes) {
        std::filesystem::path path = on_drive(dos_path);
        std::filesystem::create_directories(path.parent_path());
        write_file(path, bytes);
    }
    void put(const std::string& dos_path, const BoardBytes& bytes) {
        put(dos_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // The upload in hand, as the scan would leave it.
    void hand(const std::string& dos_path) {
        call.upload_path = dos_path;
        take_upload();
    }
};
