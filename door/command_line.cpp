// The switches read right to left into the call state, each by its letter.
#include "door/command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/dos_text.h"

namespace {

// The longest time in minutes whose seconds, less 5, still fit the 16-bit limit.
constexpr int longest_door_minutes = 546;

// Sets one job flag and clears the other three.
void choose_job(std::int16_t upload, std::int16_t after_call, std::int16_t compare,
                std::int16_t request) {
    call.upload_mode = upload;
    call.after_call_mode = after_call;
    call.compare_mode = compare;
    call.request_mode = request;
}

// The flag set of a letter: A-D and a-d give 0-3.
int flag_set_index(char letter) {
    int index = static_cast<unsigned char>(letter) - 65;
    if (index >= 32) index -= 32;
    return index;
}

// Reads "letter, then number" of an F or X switch; false when it names no flag of the caller's
// record.
bool read_flag(std::string_view value, std::int16_t& set, std::int16_t& bit) {
    if (value.empty()) return false;
    int index = flag_set_index(value[0]);
    int number = dos_atoi(value.substr(1));
    if (index < 0 || index > 3 || number < 1 || number > 8) return false;
    set = static_cast<std::int16_t>(index);
    bit = static_cast<std::int16_t>(number - 1);
    return true;
}

// The monochrome switch: five colour strings lose their colours.
void turn_colours_off() {
    call.color_prompt = "\x1b[1m";
    call.color_window = "\x1b[0m";
    call.color_alert = "\x1b[1m";
    call.color_panel = "\x1b[0m";
    call.color_input = "\x1b[0m";
}

// The port of a P switch, its number minus 1, held within the 16-bit field whatever the digits.
std::int16_t port_of(std::string_view value) {
    long long port = static_cast<long long>(dos_atoi(value)) - 1;
    return static_cast<std::int16_t>(std::clamp<long long>(port, INT16_MIN, INT16_MAX));
}

// Minutes to seconds as the BBS's 16-bit field holds them: low 16 bits of minutes x 60, less 5.
std::int16_t door_seconds(int minutes) {
    minutes = std::clamp(minutes, 0, longest_door_minutes);
    auto product = static_cast<std::uint16_t>(minutes * 60);
    return static_cast<std::int16_t>(static_cast<std::int16_t>(product) - 5);
}

// Carries out one switch: its letter, upper-cased, and the rest of the argument.
void apply_switch(char letter, std::string_view value) {
    switch (letter) {
        case 'A':
            choose_job(1, 1, 0, 0);
            break;
        case 'B':
            call.baud = dos_atoi(value);
            break;
        case 'D':
            choose_job(0, 0, 0, 1);
            call.download_dir = std::string(value);
            if (!call.download_dir.empty() && call.download_dir.back() == '\\')
                call.download_dir.pop_back();
            if (call.download_dir.empty()) leave_call();
            break;
        case 'F':
            // A flag outside the caller's four flag bytes is no transfer flag: the switch is
            // ignored.
            if (read_flag(value, call.batch_flag_set, call.batch_flag_bit)) {
                choose_job(0, 0, 0, 1);
                call.flag_letter = value[0];
            }
            break;
        case 'G':
            if (dos_atoi(value) == 0) turn_colours_off();
            break;
        case 'P':
            call.port = port_of(value);
            break;
        case 'S':
            choose_job(0, 0, 1, 0);
            break;
        case 'T':
            call.door_time_limit = door_seconds(dos_atoi(value));
            break;
        case 'U':
            choose_job(1, 0, 0, 0);
            break;
        case 'X':
            if (read_flag(value, call.single_flag_set, call.single_flag_bit)) {
                choose_job(0, 0, 0, 1);
                call.flag_letter = value[0];
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Right to left, so the switch further left wins where two set the same field.
void parse_switches(const std::vector<std::string_view>& args) {
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        if (arg->empty()) continue;
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>((*arg)[0])));
        if (letter < 'A' || letter > 'X') continue;
        apply_switch(letter, arg->substr(1));
    }
    // Every job but the upload check needs the caller's time.
    if (call.door_time_limit <= 0 && call.upload_mode != 1) leave_call();
}
