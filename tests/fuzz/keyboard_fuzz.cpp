// Any bytes typed on the local keyboard, as standard input gives them: every byte is read and
// none is left over; each escape sequence is one extended key whose scan code is in the key
// table, F1 to F3 exactly where their sequences were typed; an ESC that begins no sequence is the
// key 27; every other key is a byte typed outside the sequences, in the order typed, the
// terminal's Backspace (127) as the PC's 8.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/console_keyboard.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t longest_input_bytes = 60'000;  // what a pipe takes before its reader reads
constexpr int escape = 27;

// The scan codes of the key table: F1 to F4, up, down, left, right, home, end, insert, delete,
// page up and page down; and those of Ctrl-@ (a NUL) and of any other sequence.
constexpr int table_scan_codes[] = {59, 60, 61, 62, 72, 80, 75, 77, 71, 79, 82, 83, 73, 81};
constexpr int ctrl_at_scan_code = 3;
constexpr int other_scan_code = 255;

// The sequences of F1 to F3, ESC included.
struct FunctionKey {
    int scan_code;
    std::vector<std::string_view> sequences;
};
const FunctionKey function_keys[] = {
    {scan_code_f1, {"\x1bOP", "\x1b[11~", "\x1b[[A"}},
    {scan_code_f2, {"\x1bOQ", "\x1b[12~", "\x1b[[B"}},
    {scan_code_f3, {"\x1bOR", "\x1b[13~", "\x1b[[C"}},
};

// How often text stands in the bytes; the sequences begin with ESC, which no sequence holds
// within it, so none overlaps another.
int occurrences(std::string_view bytes, std::string_view text) {
    int count = 0;
    for (std::size_t at = bytes.find(text); at != std::string_view::npos;
         at = bytes.find(text, at + 1))
        ++count;
    return count;
}

// The key a byte typed outside a sequence gives.
int plain_key(std::uint8_t byte) {
    return byte == 127 ? 8 : byte;
}

// Makes the bytes standard input, a pipe that ends after them.
void type_on_keyboard(std::string_view bytes) {
    int ends[2];
    fuzz_check(pipe2(ends, O_CLOEXEC) == 0, "a pipe for the keyboard");
    while (!bytes.empty()) {
        ssize_t n = write(ends[1], bytes.data(), bytes.size());
        fuzz_check(n > 0, "the keys fit the pipe");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view typed = input_bytes(data, std::min(size, longest_input_bytes));
    type_on_keyboard(typed);
    keyboard_open();
    std::vector<int> keys;
    while (local_key_waiting()) keys.push_back(read_local_key());
    fuzz_check(keyboard_poll_fd() == -1 && !local_key_read_ahead(),
               "every byte typed is read, none left over");

    // The keys as the door reads them: 0 and a scan code for an extended key.
    std::vector<int> plain;
    std::vector<int> scan_codes;
    int escapes = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 0) {
            fuzz_check(i + 1 < keys.size(), "a scan code after each 0");
            int scan = keys[++i];
            fuzz_check(scan == ctrl_at_scan_code || scan == other_scan_code ||
                           std::find(std::begin(table_scan_codes), std::end(table_scan_codes),
                                     scan) != std::end(table_scan_codes),
                       "each extended key's scan code is in the key table");
            scan_codes.push_back(scan);
        } else if (keys[i] == escape) {
            ++escapes;
        } else {
            fuzz_check(keys[i] > 0 && keys[i] <= 255, "a plain key is a byte");
            plain.push_back(keys[i]);
        }
    }

    // Each ESC begins one key: an extended one when "[" or "O" follows it, else the key 27. A NUL
    // is an extended key of its own.
    int sequences = occurrences(typed, "\x1b[") + occurrences(typed, "\x1bO");
    int nuls = static_cast<int>(std::count(typed.begin(), typed.end(), '\0'));
    int escape_bytes = static_cast<int>(std::count(typed.begin(), typed.end(), '\x1b'));
    fuzz_check(static_cast<int>(scan_codes.size()) == sequences + nuls,
               "one extended key for each escape sequence and each NUL");
    fuzz_check(escapes == escape_bytes - sequences, "a lone ESC is the key 27");
    for (const FunctionKey& key : function_keys) {
        int typed_times = 0;
        for (std::string_view sequence : key.sequences) typed_times += occurrences(typed, sequence);
        fuzz_check(std::count(scan_codes.begin(), scan_codes.end(), key.scan_code) == typed_times,
                   "F1 to F3 exactly where their sequences were typed");
    }
    fuzz_check(std::count(scan_codes.begin(), scan_codes.end(), ctrl_at_scan_code) == nuls,
               "a NUL is the PC's Ctrl-@ key");

    // The plain keys are bytes typed outside the sequences, in the order typed.
    std::size_t at = 0;
    for (int key : plain) {
        while (at < typed.size() && plain_key(static_cast<std::uint8_t>(typed[at])) != key) ++at;
        fuzz_check(at < typed.size(), "every plain key is a byte typed, in order");
        ++at;
    }
    return 0;
}
