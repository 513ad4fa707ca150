// The caller's and the operator's screen and keys: every text is shown
// locally and sent to the caller; every wait is bounded by the limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/clock.h"

// Shows the formatted text on the local screen and sends it to the caller; never leaves the call.
void remote_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void repeat_char(std::uint16_t character,
                 std::int16_t count);  // the character count times; nothing for 0 or less
int poll_remote_key();  // the caller's next character with bit 7 cleared, or 0; never waits; leaves
                        // the call on carrier loss
int poll_local_key();   // the local key, 0 for an extended one; carries out F1-F3; call only when a
                        // key is waiting
std::optional<std::uint16_t> poll_operator_key();  // the local key when one waits, 0 for an
                                                   // extended one; carries out F1-F3; never waits
void check_timeouts();  // takes polled_at; leaves the call past the idle timeout or the door's
                        // time, or on a signal
bool door_time_passed(const Timestamp& now);  // true when now is more seconds after started_at than
                                              // the door's time limit
std::uint16_t poll_keys();     // one pass over both keyboards; last_key, 0 for none; never waits
std::uint16_t wait_any_key();  // shows the Press ANY KEY prompt and waits for a key; the key
void idle_until_next_poll();   // sleeps until a key, the caller's hang-up, a signal or a limit may
                               // be due; never leaves
[[noreturn]] void leave_call();  // unwinds to the exit path
