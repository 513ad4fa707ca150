#include "tests/support/request_board.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

fs::path area_path(const fs::path& board, const std::string& dir) {
    return board / "drive_c" / "FILES" / dir;
}

fs::path download_path(const fs::path& board) {
    return board / "drive_c" / "DL";
}

std::string file_contents(const std::string& dir, const std::string& name, std::size_t bytes) {
    std::string line = dir + "/" + name + ";";
    std::string contents;
    while (contents.size() < bytes) contents += line;
    contents.resize(bytes);
    return contents;
}

void write_areas(const fs::path& board, const std::vector<TestArea>& areas, bool make_download) {
    std::vector<FileAreaFields> records;
    for (const TestArea& area : areas) {
        fs::create_directories(area_path(board, area.dir));
        for (const AreaFile& file : area.files) {
            write_file(area_path(board, area.dir) / file.name,
                       file_contents(area.dir, file.name, file.bytes));
        }
        records.push_back({"C:\\FILES\\" + area.dir, "", area.security});
    }
    write_bytes(board / "FILES.RA", files_ra(records));
    if (make_download) fs::create_directories(download_path(board));
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

BoardFiles request_board(std::uint16_t allowance_kb, std::int16_t files_ratio,
                         std::int16_t kb_ratio) {
    BoardFiles files = typical_board();
    LimitsLine members{50,
                       60,
                       {allowance_kb, allowance_kb, allowance_kb, allowance_kb, allowance_kb},
                       files_ratio,
                       kb_ratio};
    files.limits = std::vector<LimitsLine>{members};
    files.caller->today_kb = 0;
    return files;
}

void expect_only_changes(const Bytes& before, const Bytes& after,
                         const std::map<std::size_t, std::uint8_t>& changes) {
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t at = 0; at < before.size(); ++at) {
        auto changed = changes.find(at);
        std::uint8_t expected = changed == changes.end() ? before[at] : changed->second;
        EXPECT_EQ(int{after[at]}, int{expected}) << "EXITINFO.BBS byte " << at;
    }
}

void type_request(DoorRun& run, std::string_view protocol_keys, std::string_view line) {
    ASSERT_TRUE(wait_for_remote(run, protocol_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, protocol_keys));
    ASSERT_TRUE(wait_for_remote(run, line_prompt)) << printable(remote_bytes(run));
    ASSERT_TRUE(send_remote(run, line));
}

std::string after_line_prompt(DoorRun& run) {
    std::string remote = remote_bytes(run);
    std::size_t at = remote.find(line_prompt);
    return at == std::string::npos ? std::string() : remote.substr(at + line_prompt.size());
}
