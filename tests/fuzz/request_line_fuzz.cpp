// Any keys a caller sends to the request's line editor, for either transfer: the line never
// holds more than its 70 characters and the space of Enter, only the characters the transfer
// stores, exactly what the keys typed and erased make of it; the caller sees each key's echo and
// nothing else, the idle timer restarts only for a key that changed the line, and a caller who
// hangs up before the line ends leaves the call.
//
// The caller's line here is a link-time stand-in for the host's: it hands out the input's bytes
// as the caller's, keeps what the door sends, and counts the caller gone once every byte is read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "door/call_state.h"
#include "door/door_exits.h"
#include "door/remote_console.h"
#include "door/serial_port.h"
#include "host/clock.h"
#include "host/line_serial.h"
#include "request/request_entry.h"
#include "request/transfer_protocol.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"

namespace {

std::string_view caller_keys;  // the bytes the caller has still to send
std::string sent_to_caller;    // every byte the door sent
bool line_up = false;          // between line_open and line_close
bool caller_gone = false;      // every byte was read, or the door gave the line up
int always_ready_fd = -1;      // /dev/null, which a poll finds readable at once

constexpr std::int32_t now_seconds = 1'000'000'000;
constexpr std::int32_t idle_since_seconds = now_seconds - 100;  // the wait began before the line

// The editor by its own rules, over the keys as the door receives them: a line of at most
// 70 characters, ended by Enter, by its 70th character, or by the caller's hang-up.
struct ModelLine {
    std::string line;
    std::string echo;
    bool enter = false;
    bool hung_up = false;
    bool restarted = false;
};

// What a key stores on the line: 32 to 127 for a batch, without the space for a single file.
bool stored(bool single_file, unsigned key) {
    return key >= (single_file ? 33u : 32u) && key <= 127u;
}

// The line and the echo that the keys make, by the editor's rules.
ModelLine model_line(bool single_file, std::string_view bytes, const std::string& window) {
    ModelLine model;
    std::size_t next = 0;
    while (model.line.size() < 70) {
        if (next == bytes.size()) {
            model.hung_up = true;
            return model;
        }
        // The door receives seven bits of each byte; a 0 is no key.
        unsigned key = static_cast<std::uint8_t>(bytes[next++]) & 0x7Fu;
        if (key == 8) {
            if (model.line.empty()) continue;
            model.line.pop_back();
            model.echo += "\x1b[D \x1b[D";
            model.restarted = true;
        } else if (stored(single_file, key)) {
            model.line += static_cast<char>(key);
            model.echo += static_cast<char>(key);
            model.restarted = true;
        } else if (key == 13) {
            model.line += ' ';
            model.echo += window;
            model.enter = true;
            return model;
        }
    }
    return model;
}

}  // namespace

// The caller's line as the door's host layer gives it, over the fuzz input: every byte the caller
// will send is already in memory.
// The caller is on line with the input's keys to send.
bool line_open(int, std::int32_t) {
    line_up = true;
    caller_gone = false;
    return true;
}
// The door lets the line go.
void line_close() {
    line_up = false;
}
// True between line_open and line_close.
bool line_is_open() {
    return line_up;
}
// True until the caller has sent every key and hung up.
bool line_carrier() {
    return line_up && !caller_gone;
}
// The caller takes every byte at once while on line.
std::size_t line_send(std::string_view bytes) {
    if (!line_carrier()) return 0;
    sent_to_caller += bytes;
    return bytes.size();
}
// Never full, so nothing to wait for.
void line_wait_writable(int) {}
// True while the caller has a key left to send.
bool line_byte_waiting() {
    if (!line_carrier()) return false;
    // A read that finds nothing more is the caller's hang-up, as a closed socket's end of file.
    if (caller_keys.empty()) caller_gone = true;
    return !caller_keys.empty();
}
// The caller's next byte, or -1.
int line_receive_byte() {
    if (!line_byte_waiting()) return -1;
    auto byte = static_cast<std::uint8_t>(caller_keys.front());
    caller_keys.remove_prefix(1);
    return byte;
}
// What a wait watches while the line is open: always ready, as a line whose caller has either a
// key in memory or the hang-up to come, so no wait sleeps.
int line_poll_fd() {
    return line_up ? always_ready_fd : -1;
}
// The caller counts as gone.
void line_give_up() {
    caller_gone = true;
}
// True while a key the caller sent is still in memory.
bool line_byte_held() {
    return line_up && !caller_keys.empty();
}
// A hang-up is noticed at the next pass.
bool line_hangup_wakes_poll() {
    return true;
}
// Every byte is taken at once, so nothing is ever kept back.
bool line_output_pending() {
    return false;
}
// The one line is both ways.
int line_hangup_poll_fd() {
    return -1;
}
// The fuzzed caller is on the COM entry only.
bool line_open_stdio() {
    return false;
}
bool line_open_fd(int) {
    return false;
}
bool line_open_descriptors(int, int) {
    return false;
}
bool line_fd_is_line(int) {
    return false;
}
// The caller's keys are the fuzz input's bytes as they are.
void line_set_coding(bool, bool) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keyboard_quiet = [] {
        enter_scratch_directory();
        // No operator at the keyboard: the local keys end at once.
        int null_device = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(null_device, STDIN_FILENO);
        close(null_device);
        always_ready_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        return true;
    }();
    (void)keyboard_quiet;
    if (size < 1) return 0;
    bool single_file = (data[0] & 1) != 0;
    std::string_view keys = input_bytes(data + 1, size - 1);

    reset_call_state();
    set_fake_time(now_seconds);
    call.started_at = clock_now();
    call.wait_started_at = Timestamp{idle_since_seconds, 0};
    call.door_time_limit = 30000;
    call.idle_timeout = 30000;
    call.baud = 2400;
    caller_keys = keys;
    sent_to_caller.clear();
    open_port();
    fuzz_check(call.baud == 2400, "the caller's line is open");

    RequestLine entered;
    bool left = false;
    try {
        entered = read_request_line(single_file ? TransferProtocol::single_file
                                                : TransferProtocol::batch);
    } catch (const LeaveCall&) {
        left = true;
    }
    line_close();

    ModelLine model = model_line(single_file, keys, call.color_window);
    fuzz_check(left == model.hung_up, "the call is left exactly when the caller hangs up first");
    fuzz_check(sent_to_caller == model.echo, "the caller sees each key's echo and nothing else");
    fuzz_check((call.wait_started_at.seconds == now_seconds) == model.restarted,
               "the idle timer restarts only for a key that changed the line");
    if (left) return 0;
    fuzz_check(entered.typed >= 0 && entered.typed <= 70, "at most 70 characters typed");
    fuzz_check(
        entered.line.size() == static_cast<std::size_t>(entered.typed) + (model.enter ? 1 : 0),
        "the line is what was typed, and the space of Enter");
    for (int i = 0; i < entered.typed; ++i)
        fuzz_check(stored(single_file,
                          static_cast<std::uint8_t>(entered.line[static_cast<std::size_t>(i)])),
                   "only characters the transfer stores");
    fuzz_check(entered.line == model.line, "the line the keys typed and erased");
    return 0;
}
