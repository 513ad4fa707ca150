// Without the BBS's configuration or the caller's exchange file the door cannot run the call.
#include <gtest/gtest.h>

#include "tests/support/door_board.h"
#include "tests/support/door_run.h"
#include "tests/support/door_texts.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

struct MissingCase {
    std::string name;
    bool config = true;             // CONFIG.RA present
    std::size_t exitinfo_size = 0;  // EXITINFO.BBS cut to this many bytes; 0: whole; npos: none
    std::string message;
};

void PrintTo(const MissingCase& tested, std::ostream* out) {
    *out << tested.name;
}

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

// The message goes to the operator only; the call ends at once, without the exit path,
// and the caller's record is left as the BBS wrote it.
TEST_P(MissingFile, ShowsItsNameLocallyAndEndsWithoutTouchingTheCallersRecord) {
    const MissingCase& tested = GetParam();
    TempDir board;
    BoardFiles files = typical_board();
    files.write_config = tested.config;
    write_board(board.path, files);
    std::filesystem::path exitinfo_path = board / "EXITINFO.BBS";
    if (tested.exitinfo_size == std::string::npos) {
        std::filesystem::remove(exitinfo_path);
    } else if (tested.exitinfo_size > 0) {
        Bytes cut = read_file(exitinfo_path);
        cut.resize(tested.exitinfo_size);
        write_file(exitinfo_path, cut);
    }
    Bytes before = std::filesystem::exists(exitinfo_path) ? read_file(exitinfo_path) : Bytes{};
    if (!before.empty()) age_file(exitinfo_path);

    DoorRun run;
    auto started = std::chrono::steady_clock::now();
    start_door(run, {.board = board.path,
                     .args = {"B2400", "T30", "S"},
                     .line = CallerLine::pty,
                     .console_onlcr = false,
                     .real_pauses = true});
    ASSERT_EQ(wait_exit(run), 0);
    auto took = std::chrono::steady_clock::now() - started;

    std::string local = local_bytes(run);
    EXPECT_TRUE(local.ends_with(tested.message + std::string(console_end_bytes)))
        << printable(local);
    // The frame's yellow on blue is not left to the shell, nor a hidden cursor.
    Screen screen = render_screen(local, ScreenBytes::cp437);
    EXPECT_EQ(screen.pen.foreground, -1);
    EXPECT_EQ(screen.pen.background, -1);
    EXPECT_FALSE(screen.pen.bold);
    EXPECT_TRUE(screen.cursor_visible);
    EXPECT_EQ(local.find(" FILEWARDEN vers. 3.0F - "), std::string::npos) << "a closing line";
    EXPECT_EQ(local.find("[ F1 ] Back to BBS"), std::string::npos) << "status lines";
    EXPECT_EQ(remote_bytes(run).find("Unable to read"), std::string::npos)
        << printable(remote_bytes(run));
    EXPECT_LT(took, 4500ms) << "a closing pause";
    if (!before.empty()) {
        EXPECT_EQ(read_file(exitinfo_path), before);
        EXPECT_FALSE(written_since_aged(exitinfo_path));
    } else {
        EXPECT_FALSE(std::filesystem::exists(exitinfo_path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    BbsFiles, MissingFile,
    ::testing::Values(
        MissingCase{"NoConfig", false, 0, "\nUnable to read CONFIG.RA\n\n"},
        MissingCase{"NoConfigNorExitInfo", false, std::string::npos,
                    "\nUnable to read CONFIG.RA\n\n"},
        MissingCase{"NoExitInfo", true, std::string::npos, "\nUnable to read EXITINFO.BBS\n\n"},
        MissingCase{"ExitInfoCutShort", true, 300, "\nUnable to read EXITINFO.BBS\n\n"}),
    [](const ::testing::TestParamInfo<MissingCase>& each) { return each.param.name; });
