// The local screen's recent bytes, kept so that an operator who connects mid-call sees the screen
// as it stands: everything since its last full clear, on the normal screen and the alternate one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t replay_limit_bytes = 64 * 1024;  // the most an operator is given at once

// Adds bytes as they are shown; a full clear ("\x1b[2J") starts the record afresh, the alternate
// screen ("\x1b[?1049h" to "\x1b[?1049l") is kept apart from the normal one it covers
void replay_record(std::string_view bytes);
// The bytes that redraw the screen on a cleared terminal: the normal screen since its last
// clear, then the alternate one while it is shown; the last replay_limit_bytes of them, the
// switch to the alternate screen kept in front
std::string replay_bytes();
void replay_reset();  // forgets everything, as at the start of the run
