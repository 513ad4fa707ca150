// The request's entry: the protocol prompt and the caller's line of names, read key by key.
#include "request/request_entry.h"

#include <string>

#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "request/transfer_flags.h"

namespace {

constexpr std::uint16_t key_single_file = '1';
constexpr std::uint16_t key_batch = '2';
constexpr std::uint16_t key_backspace = 8;
constexpr std::uint16_t key_enter = 13;
constexpr std::uint16_t key_space = 32;
constexpr std::uint16_t highest_accepted_key = 127;  // 127 is a character here, not an erase key

// One pass of the caller's and the operator's keys, sleeping until the next may bring one
// when none came.
std::uint16_t next_key_pass() {
    std::uint16_t key = poll_keys();
    if (key == 0) idle_until_next_poll();
    return key;
}

// Waits for "1" or "2" from either side; other keys do not restart the idle timer.
TransferProtocol ask_protocol() {
    remote_printf(
        "\x1b[3;2H%s Transfert Protocol:  [1] Xmodem - Ymodem Single File - [2] Other Batch Xfer ",
        call.color_window.c_str());
    for (;;) {
        std::uint16_t key = next_key_pass();
        if (key == key_single_file) return TransferProtocol::single_file;
        if (key == key_batch) return TransferProtocol::batch;
    }
}

}  // namespace

// The single-file request takes one name, so only a batch line holds spaces.
bool accepted_request_key(TransferProtocol protocol, std::uint16_t key) {
    std::uint16_t lowest = protocol == TransferProtocol::batch ? key_space : key_space + 1;
    return key >= lowest && key <= highest_accepted_key;
}

// The editor ends at Enter or at the 70th character; only a kept character or an erased one
// restarts the idle timer.
RequestLine read_request_line(TransferProtocol protocol) {
    RequestLine entered;
    while (entered.line.size() < request_line_chars) {
        std::uint16_t key = next_key_pass();
        if (key == key_backspace) {
            if (entered.line.empty()) continue;
            entered.line.pop_back();
            remote_printf("\x1b[D \x1b[D");
            call.wait_started_at = clock_now();
        } else if (accepted_request_key(protocol, key)) {
            entered.line += static_cast<char>(key);
            remote_printf("%c", key);
            call.wait_started_at = clock_now();
        } else if (key == key_enter) {
            entered.typed = static_cast<int>(entered.line.size());
            entered.line += ' ';
            remote_printf("%s", call.color_window.c_str());
            return entered;
        }
    }
    entered.typed = static_cast<int>(entered.line.size());
    return entered;
}

// Entry runs once per call; there is no way back to the protocol prompt.
std::optional<FileRequest> begin_file_request() {
    FileRequest request;
    request.started = clock_now().seconds;
    withdraw_transfer_flags();
    call.wait_started_at = clock_now();
    request.protocol = ask_protocol();
    if (request.protocol == TransferProtocol::single_file) {
        remote_printf("\x1b[5;17HRequested File will be renammed to DOLBIN.DWL%s",
                      call.color_reset.c_str());
    }
    remote_printf("%s\x1b[3H\x1b[K\x1b[3;2HTitles >: ", call.color_input.c_str());
    RequestLine entered = read_request_line(request.protocol);
    if (entered.typed < least_request_chars) return std::nullopt;
    request.line = std::move(entered.line);
    return request;
}
