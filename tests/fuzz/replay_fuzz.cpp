// Any screen bytes, in writes cut anywhere and repeated past what a replay holds: the record an
// operator who connects is given equals what a plain reading of the whole stream gives, byte
// by byte from the start: the normal screen from its last full clear, the alternate screen from
// its switch or its own last clear while it is shown, then the last 64 KiB with the switch to
// the alternate screen kept in front. The input's 0xFF bytes cut it into writes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/console_replay.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view clear = "\x1b[2J";
constexpr std::string_view alternate_on = "\x1b[?1049h";
constexpr std::string_view alternate_off = "\x1b[?1049l";
constexpr std::uint8_t cut = 0xFF;

// The replay of the whole stream read once from its start, with nothing ever dropped.
std::string model_replay(std::string_view stream) {
    std::string normal;
    std::string alternate;
    bool on_alternate = false;
    std::size_t i = 0;
    while (i < stream.size()) {
        std::string_view rest = stream.substr(i);
        if (rest.starts_with(clear)) {
            if (on_alternate) {
                alternate = std::string(alternate_on) + std::string(clear);
            } else {
                normal = clear;
            }
            i += clear.size();
        } else if (!on_alternate && rest.starts_with(alternate_on)) {
            alternate = alternate_on;
            on_alternate = true;
            i += alternate_on.size();
        } else if (on_alternate && rest.starts_with(alternate_off)) {
            alternate.clear();
            on_alternate = false;
            i += alternate_off.size();
        } else {
            (on_alternate ? alternate : normal) += stream[i];
            ++i;
        }
    }
    if (alternate.size() >= replay_limit_bytes) {
        return std::string(alternate_on) +
               alternate.substr(alternate.size() - (replay_limit_bytes - alternate_on.size()));
    }
    std::string replay = normal + alternate;
    if (replay.size() > replay_limit_bytes) replay.erase(0, replay.size() - replay_limit_bytes);
    return replay;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte says how often the writes come, so that a small input passes the limit.
    int rounds = data[0] % 64 + 1;
    std::vector<std::string> writes(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == cut) {
            writes.emplace_back();
        } else {
            writes.back() += static_cast<char>(data[i]);
        }
    }
    std::string stream;
    replay_reset();
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& bytes : writes) {
            replay_record(bytes);
            stream += bytes;
        }
    }
    std::string replay = replay_bytes();
    fuzz_check(replay.size() <= replay_limit_bytes, "the replay is longer than its limit");
    fuzz_check(replay == model_replay(stream), "the replay differs from the stream read once");
    replay_reset();
    return 0;
}
