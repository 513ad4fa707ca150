// The record of the local screen since its last full clear, for an operator who connects later.
#include "host/console_replay.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view full_clear = "\x1b[2J";
constexpr std::string_view alternate_on = "\x1b[?1049h";
constexpr std::string_view alternate_off = "\x1b[?1049l";
constexpr std::size_t longest_marker = alternate_on.size();
// A record may grow to twice the limit before its front is dropped, so that a long run of small
// writes does not move 64 KiB for each of them.
constexpr std::size_t trim_at_bytes = 2 * replay_limit_bytes;

std::string normal_screen;     // from the last clear of the normal screen on
std::string alternate_screen;  // from alternate_on or its last clear on; empty while not shown
bool on_alternate = false;     // true between alternate_on and alternate_off
// Where the normal screen's bytes written after an alternate screen begin: the bytes before it
// and after it never stood side by side on the line, so no marker is looked for across it.
std::size_t normal_joined_at = 0;

// The first marker at or after from, with its position; npos when none.
std::pair<std::size_t, std::string_view> next_marker(const std::string& bytes, std::size_t from) {
    std::pair<std::size_t, std::string_view> first{std::string::npos, {}};
    for (std::string_view marker : std::array{full_clear, alternate_on, alternate_off}) {
        std::size_t at = bytes.find(marker, from);
        if (at < first.first) first = {at, marker};
    }
    return first;
}

// Acts on each marker in the screen shown now, from position from on: a clear drops what came
// before it, the alternate screen's start and end move the bytes after them to the other screen.
void apply_markers(std::size_t from) {
    for (;;) {
        std::string& shown = on_alternate ? alternate_screen : normal_screen;
        auto [at, marker] = next_marker(shown, from);
        if (at == std::string::npos) return;
        if (marker == full_clear) {
            // The alternate screen keeps the switch to it in front, so that a replay draws it
            // over the normal screen instead of in its place.
            std::size_t keep = on_alternate ? alternate_on.size() : 0;
            shown.erase(keep, at - keep);
            if (!on_alternate) normal_joined_at = 0;
            from = keep + full_clear.size();
        } else if (marker == alternate_on && !on_alternate) {
            alternate_screen.assign(normal_screen, at);
            normal_screen.erase(at);
            normal_joined_at = std::min(normal_joined_at, at);
            on_alternate = true;
            from = alternate_on.size();
        } else if (marker == alternate_off && on_alternate) {
            // The normal screen comes back as it was; what follows is written on it.
            from = normal_screen.size();
            normal_joined_at = from;
            normal_screen.append(alternate_screen, at + alternate_off.size());
            alternate_screen.clear();
            on_alternate = false;
        } else {
            // A switch to the screen already shown changes nothing.
            from = at + marker.size();
        }
    }
}

// Drops the front of a record grown past what a replay could give, after its first keep bytes;
// the count of bytes dropped.
std::size_t trim(std::string& record, std::size_t keep) {
    if (record.size() <= trim_at_bytes) return 0;
    std::size_t dropped = record.size() - replay_limit_bytes;
    record.erase(keep, dropped);
    return dropped;
}

}  // namespace

// A marker may be cut between two writes, so the search starts a marker's length back.
void replay_record(std::string_view bytes) {
    std::string& shown = on_alternate ? alternate_screen : normal_screen;
    std::size_t from = shown.size() - std::min(shown.size(), longest_marker - 1);
    if (!on_alternate) from = std::max(from, normal_joined_at);
    shown += bytes;
    apply_markers(from);
    std::size_t dropped = trim(normal_screen, 0);
    normal_joined_at -= std::min(normal_joined_at, dropped);
    trim(alternate_screen, alternate_on.size());
}

// An alternate screen longer than a replay keeps its switch in front of its last bytes, so that
// it is still drawn over the normal screen.
std::string replay_bytes() {
    if (alternate_screen.size() >= replay_limit_bytes) {
        std::size_t tail = replay_limit_bytes - alternate_on.size();
        return std::string(alternate_on) + alternate_screen.substr(alternate_screen.size() - tail);
    }
    std::string replay = normal_screen + alternate_screen;
    if (replay.size() > replay_limit_bytes) replay.erase(0, replay.size() - replay_limit_bytes);
    return replay;
}

void replay_reset() {
    normal_screen.clear();
    alternate_screen.clear();
    on_alternate = false;
    normal_joined_at = 0;
}
