// How fast the comparison's pass over USERS.BBS runs on boards of 1,000 to 1,000,000 users.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "tools/board_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t block_records = 1000;  // users written once and repeated to fill a file

// The directory that holds the bench's user files, made once per run.
const fs::path& bench_dir() {
    static const fs::path dir = [] {
        std::random_device random;
        fs::path made =
            fs::temp_directory_path() / ("filewarden-bench-" + std::to_string(random()));
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

// A thousand users of three levels with counters spread over their ranges.
BoardBytes user_block() {
    constexpr std::uint16_t levels[] = {10, 50, 100};
    std::vector<UserFields> users(block_records);
    for (std::size_t i = 0; i < users.size(); ++i) {
        UserFields& user = users[i];
        user.name = "User " + std::to_string(i);
        user.security = levels[i % 3];
        user.calls = static_cast<std::uint16_t>(i * 37 % 5000);
        user.uploads = static_cast<std::uint16_t>(i * 11 % 300);
        user.upload_kb = static_cast<std::uint16_t>(i * 7919 % 60000);
        user.downloads = static_cast<std::uint16_t>(i * 13 % 900);
        user.download_kb = static_cast<std::uint16_t>(i * 104729 % 65000);
        user.msgs_posted = static_cast<std::uint16_t>(i * 3 % 700);
    }
    return users_bbs(users);
}

// The directory, ending with a separator, whose USERS.BBS holds this many records;
// written at the first call for that count.
std::string board_with(std::size_t records) {
    static std::map<std::size_t, std::string> written;
    auto found = written.find(records);
    if (found != written.end()) return found->second;

    const fs::path dir = bench_dir() / std::to_string(records);
    fs::create_directories(dir);
    const BoardBytes block = user_block();
    BoardBytes file;
    file.reserve(records * user_record_size);
    for (std::size_t done = 0; done < records; done += block_records) {
        const std::size_t take = std::min(block_records, records - done) * user_record_size;
        file.insert(file.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
    }
    write_bytes(dir / "USERS.BBS", file);
    return written.emplace(records, dir.string() + "/").first->second;
}

// One comparison's worth of work: the best of each counter overall and at one level.
void scan_users(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    call.sys_path = board_with(records);
    call.security = 50;
    for (auto _ : state) {
        std::array<std::uint16_t, 6> best{};
        std::array<std::uint16_t, 6> level_best{};
        const int read = scan_user_counters([&](const UserCounters& user) {
            const std::array<std::uint16_t, 6> values = {user.calls,       user.uploads,
                                                         user.upload_kb,   user.downloads,
                                                         user.download_kb, user.msgs_posted};
            for (std::size_t i = 0; i < values.size(); ++i) {
                best[i] = std::max(best[i], values[i]);
                if (user.security == call.security)
                    level_best[i] = std::max(level_best[i], values[i]);
            }
        });
        if (read == 0) {
            state.SkipWithError("USERS.BBS could not be opened");
            break;
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(level_best);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(records * user_record_size));
}

BENCHMARK(scan_users)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(bench_dir(), ignored);
    return 0;
}
