// Any line of names a caller can type, for either transfer: the request takes files only from
// the areas the caller may reach, into the download directory, at most ten (one for a single
// file), with one log line for each copy command; a name with a path in it takes nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/dos_paths.h"
#include "request/fulfil_request.h"
#include "request/request_entry.h"
#include "request/transfer_batch.h"
#include "request/transfer_protocol.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"
#include "tools/board_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t caller_level = 10;

struct Board {
    fs::path reachable;  // the one area the caller may reach
    fs::path downloads;  // the download directory
};

// A drive with an area for everyone, one for the sysop only, and files of the same names in
// both, a directory beside the areas and the download directory.
Board make_board() {
    const fs::path& scratch = enter_scratch_directory();
    fs::path drive = scratch / "drive_c";
    for (const char* dir : {"FILES", "SYSOP", "PRIVATE", "DL"}) fs::create_directories(drive / dir);
    for (const char* name : {"GAME.ZIP", "README.TXT", "NOTES.DOC", "A.B", "TOOL.EXE"})
        write_scratch_file(drive / "FILES" / name, std::string(1500, 'f'));
    for (const char* name : {"GAME.ARC", "SECRET.TXT", "README.TXT"})
        write_scratch_file(drive / "SYSOP" / name, "sysop's own");
    write_scratch_file(drive / "PRIVATE" / "PASSWD.TXT", "in no area");
    write_scratch_file(scratch / "CONFIG.RA", "the exchange directory's own");
    fs::create_directory_symlink("drive_c", scratch / "C:");
    write_bytes(scratch / "FILES.RA", files_ra({{"C:\\FILES", "", 0}, {"C:\\SYSOP", "", 100}}));
    return {fs::canonical(drive / "FILES"), fs::canonical(drive / "DL")};
}

// True when the DOS path, mapped to the host, lies in the folder.
bool maps_into(const std::string& dos_path, const fs::path& folder) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(host_path(dos_path), error);
    if (error) return false;
    return lies_within(real, folder);
}

// The lines of a DOS text file, empty ones left out.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Board board = make_board();
    if (size < 1) return 0;
    FileRequest request;
    request.protocol = (data[0] & 1) ? TransferProtocol::single_file : TransferProtocol::batch;
    // The line as the editor keeps it: the keys it accepts, at most 70, a space for the Enter.
    for (std::size_t i = 1; i < size && request.line.size() < request_line_chars; ++i)
        if (accepted_request_key(request.protocol, data[i]))
            request.line += static_cast<char>(data[i]);
    request.line += ' ';

    std::error_code ignored;
    fs::remove(transfer_batch_name, ignored);
    fs::remove(request_log_name, ignored);
    reset_call_state();
    set_fake_time(1'000'000'000);
    call.started_at = clock_now();
    call.wait_started_at = call.started_at;
    call.door_time_limit = 30000;
    call.idle_timeout = 30000;
    call.security = caller_level;
    call.download_limit_kb = 60000;
    call.user_name = "John Caller";
    call.download_dir = "C:\\DL";
    try {
        fulfil_request(request);
    } catch (const LeaveCall&) {
    }

    std::vector<std::string> commands = lines_of(read_scratch_file(transfer_batch_name));
    std::vector<std::string> logged = lines_of(read_scratch_file(request_log_name));
    std::size_t most = request.protocol == TransferProtocol::single_file ? 1 : 10;
    fuzz_check(commands.size() <= most, "at most ten files, one for a single-file transfer");
    fuzz_check(logged.size() == commands.size(), "one log line for each copy command");
    for (const std::string& command : commands) {
        std::size_t source_at = command.find(' ');
        std::size_t target_at = command.find(' ', source_at + 1);
        fuzz_check(command.starts_with("copy ") && target_at != std::string::npos &&
                       command.find(' ', target_at + 1) == std::string::npos,
                   "each command is copy, a source and a target");
        std::string source = command.substr(source_at + 1, target_at - source_at - 1);
        std::string target = command.substr(target_at + 1);
        fuzz_check(maps_into(source, board.reachable), "a file taken only from a reachable area");
        fuzz_check(maps_into(target, board.downloads), "copied only into the download directory");
    }
    return 0;
}
