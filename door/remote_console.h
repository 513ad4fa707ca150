// The caller's and the operator's screen and keys: every text is shown
// locally and sent to the caller; every wait is bounded by the limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/clock.h"

// Shows the formatted text on the local screen and sends it to the caller; never leaves the call.
void remote_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The character count times; nothing for 0 or less.
void repeat_char(std::uint16_t character, std::int16_t count);
// The caller's next character with bit 7 cleared, or 0; never waits; leaves the call on carrier
// loss.
int poll_remote_key();
// The local key, 0 for an extended one; carries out F1-F3; call only when a key is waiting.
int poll_local_key();
// The local key when one waits, 0 for an extended one; carries out F1-F3; never waits.
std::optional<std::uint16_t> poll_operator_key();
// Takes polled_at; leaves the call past the idle timeout or the door's time, or on a signal.
void check_timeouts();
// True when now is more seconds after started_at than the door's time limit.
bool door_time_passed(const Timestamp& now);
std::uint16_t poll_keys();     // one pass over both keyboards; last_key, 0 for none; never waits
std::uint16_t wait_any_key();  // shows the Press ANY KEY prompt and waits for a key; the key
// Sleeps until a key, the caller's hang-up, a signal or a limit may be due; never leaves.
void idle_until_next_poll();
[[noreturn]] void leave_call();  // unwinds to the exit path
