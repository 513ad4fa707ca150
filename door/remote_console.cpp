// Both screens and both keyboards: the text shown locally and sent as the caller's line takes
// it, the keys polled, and the waits held to the idle timeout and the door's time.
#include "door/remote_console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "door/serial_port.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/input_wait.h"
#include "host/line_serial.h"
#include "host/printf_text.h"
#include "host/signals.h"

namespace {

constexpr int send_retry_ms = 10;  // the longest sleep for room on a line that took nothing
// A clock set forward is noticed within a minute.
constexpr std::int64_t longest_idle_sleep_ms = 60'000;

// How long a line that is merely busy may keep a byte once the call should end: long enough
// for a queue that is draining, short enough that the limits still act within a second.
constexpr int give_way_grace_ms = 500;

// True when a byte the line has held back for held_ms is offered no more: a termination signal
// is pending or the door's time is up, and the line has had its short grace to take it. A byte
// the line does not take is offered again only while the call may still go on. An upload check
// without a T switch has no time of its own, so only a signal or the carrier ends its wait.
bool sending_must_give_way(int held_ms) {
    if (held_ms < give_way_grace_ms) return false;
    if (end_signal_pending()) return true;
    return call.door_time_limit > 0 && door_time_passed(clock_now());
}

// Shows a text locally and sends it to the caller in as few writes as the line takes.
void show_and_send(std::string_view text) {
    console_write(text);
    // The carrier is looked at once a text; a hang-up in the middle of it fails the write there,
    // which is the carrier lost at that byte: the caller's copy ends where the line went.
    if (call.baud > 0 && carrier_present() == 0) call.baud = 0;
    int held_ms = 0;
    // A coded line may still hold the text's last bytes once it took them all: the text is sent
    // when the line has them, as a plain line's is.
    while (call.baud > 0 && (!text.empty() || line_output_pending())) {
        std::size_t taken = line_send(text);
        text.remove_prefix(taken);
        if (taken > 0 || (text.empty() && !line_output_pending())) {
            held_ms = 0;
            continue;
        }
        if (carrier_present() == 0) {
            // Remote output is off for the rest of the call.
            call.baud = 0;
        } else if (sending_must_give_way(held_ms)) {
            // A caller who holds XOFF, or a socket nobody reads, never keeps the door past its
            // limits.
            line_give_up();
            call.baud = 0;
        } else {
            // The operator's copy is whole while the caller's line holds the rest.
            console_flush();
            line_wait_writable(send_retry_ms);
            held_ms += send_retry_ms;
        }
    }
}

// The signed difference of two time stamps in whole seconds.
std::int32_t seconds_between(const Timestamp& from, const Timestamp& to) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to.seconds) -
                                     static_cast<std::uint32_t>(from.seconds));
}

// Whole seconds from now until the first second in which a limit, counted from since, is passed.
std::int64_t seconds_until_passed(const Timestamp& since, std::int32_t limit,
                                  const Timestamp& now) {
    return static_cast<std::int64_t>(limit) - seconds_between(since, now) + 1;
}

}  // namespace

// Formats into a string of any length; a "%" in the result is shown as it is.
void remote_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vprintf_text(format, args);
    va_end(args);
    text.erase(std::min(text.find('\0'), text.size()));  // it ends at a NUL, as a C string does
    show_and_send(text);
}

// One text, sent in as few writes as the line takes.
void repeat_char(std::uint16_t character, std::int16_t count) {
    if (count <= 0) return;
    show_and_send(
        std::string(static_cast<std::size_t>(count), static_cast<char>(character & 0xFF)));
}

// A received byte whose low seven bits are 0 is no key.
int poll_remote_key() {
    if (carrier_present() == 0) leave_call();
    if (!line_byte_waiting()) return 0;
    int byte = line_receive_byte();
    // Such bytes already received are passed over in the same look, so that a caller who floods
    // them costs no pass of the keys per byte.
    while ((byte & 0x7F) == 0 && line_byte_held()) byte = line_receive_byte();
    return byte & 0x7F;
}

// F1 to F3 are the operator's ways to end the call.
int poll_local_key() {
    int key = read_local_key();
    if (key != 0) return key;
    int scan_code = read_local_key();
    if (scan_code == scan_code_f1) {
        if (call.upload_mode != 1) leave_call();
    } else if (scan_code == scan_code_f2 || scan_code == scan_code_f3) {
        call.minutes_used = 1000;
        if (scan_code == scan_code_f3) call.security = 0;
        // The upload check goes on to its end, only without the caller.
        if (call.upload_mode == 1)
            call.baud = 0;
        else
            leave_call();
    }
    return 0;
}

// The door's time asks for strictly more seconds since the start than allowed.
bool door_time_passed(const Timestamp& now) {
    return seconds_between(call.started_at, now) > call.door_time_limit;
}

// Nothing is read from the keyboard unless a key is there.
std::optional<std::uint16_t> poll_operator_key() {
    if (!local_key_waiting()) return std::nullopt;
    return static_cast<std::uint16_t>(poll_local_key());
}

// Both limits ask for strictly more seconds than allowed.
void check_timeouts() {
    call.polled_at = clock_now();
    if (end_signal_pending()) leave_call();
    if (seconds_between(call.wait_started_at, call.polled_at) > call.idle_timeout) leave_call();
    if (door_time_passed(call.polled_at)) leave_call();
}

// A local key replaces a character from the caller in the same pass.
std::uint16_t poll_keys() {
    call.last_key = 0;
    check_timeouts();
    if (call.baud != 0) call.last_key = static_cast<std::uint16_t>(poll_remote_key());
    if (std::optional<std::uint16_t> local = poll_operator_key()) call.last_key = *local;
    return call.last_key;
}

// The idle time counts from the prompt; extended keys do not end the wait.
std::uint16_t wait_any_key() {
    call.wait_started_at = clock_now();
    remote_printf("\x1b[5;26H%s Press ANY KEY to continue %s", call.color_prompt.c_str(),
                  call.color_reset.c_str());
    while (poll_keys() == 0) idle_until_next_poll();
    remote_printf("\x1b[5H\x1b[K");
    return call.last_key;
}

// Sleeps to the start of the second in which the idle timeout or the door's time runs out, unless
// a key, the caller's hang-up or a signal comes first.
void idle_until_next_poll() {
    Timestamp now = clock_now();
    std::int64_t seconds =
        std::min(seconds_until_passed(call.wait_started_at, call.idle_timeout, now),
                 seconds_until_passed(call.started_at, call.door_time_limit, now));
    std::int64_t millis =
        std::clamp<std::int64_t>(seconds * 1000 - now.millis, 0, longest_idle_sleep_ms);
    wait_for_input(static_cast<int>(millis), call.baud != 0);
}

void leave_call() {
    throw LeaveCall{};
}
