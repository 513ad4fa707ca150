// The door's own options: the usage and version, the caller's line, telnet, UTF-8 and the
// operator's socket, each read once, with its value, before the switches.
#include "door/door_options.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "door/call_state.h"
#include "host/console_operator.h"
#include "host/dos_text.h"
#include "host/line_serial.h"

namespace {

constexpr std::string_view help_option = "--help";
constexpr std::string_view short_help_option = "-h";
constexpr std::string_view version_option = "--version";
constexpr std::string_view line_option = "--line";
constexpr std::string_view telnet_option = "--telnet";
constexpr std::string_view utf8_option = "--caller-utf8";
constexpr std::string_view operator_option = "--operator";

constexpr std::string_view plain_options[] = {help_option, version_option, telnet_option,
                                              utf8_option};
constexpr std::string_view valued_options[] = {line_option, operator_option};

constexpr std::string_view stdio_line = "stdio";
constexpr std::string_view fd_line_prefix = "fd:";

// One of the door's own options as the command line gives it.
struct OptionWord {
    std::string_view name;                  // "--line", "-h", or a mistyped "--x"
    std::optional<std::string_view> value;  // "--line stdio" or "--line=stdio"; none when missing
    bool known = false;                     // one of the door's options
};

bool is_one_of(std::string_view word, const auto& names) {
    return std::find(std::begin(names), std::end(names), word) != std::end(names);
}

// The door's own options in the order given, and the switches between them.
struct SplitArguments {
    std::vector<OptionWord> options;
    std::vector<std::string_view> switches;
};

// An option of two dashes takes its value after "=" or as the next argument; a single "-h" is
// the only short one, and any other argument is a switch.
SplitArguments split_arguments(const std::vector<std::string_view>& args) {
    SplitArguments split;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == short_help_option) {
            split.options.push_back({arg, std::nullopt, true});
            continue;
        }
        if (!arg.starts_with("--")) {
            split.switches.push_back(arg);
            continue;
        }
        OptionWord word{arg, std::nullopt, false};
        if (std::size_t equals = arg.find('='); equals != std::string_view::npos) {
            word.name = arg.substr(0, equals);
            word.value = arg.substr(equals + 1);
        }
        if (is_one_of(word.name, valued_options)) {
            word.known = true;
            if (!word.value && i + 1 < args.size()) word.value = args[++i];
        } else {
            // A plain option given a value is no option of the door's.
            word.known = !word.value && is_one_of(word.name, plain_options);
        }
        split.options.push_back(word);
    }
    return split;
}

// The last value given to a valued option, or nothing.
std::optional<std::string_view> value_of(const SplitArguments& split, std::string_view name) {
    std::optional<std::string_view> value;
    for (const OptionWord& word : split.options)
        if (word.name == name) value = word.value;
    return value;
}

bool has_option(const SplitArguments& split, std::string_view name) {
    return std::any_of(split.options.begin(), split.options.end(),
                       [&](const OptionWord& word) { return word.name == name; });
}

// The descriptor of "fd:N": N of decimal digits only, or nothing.
std::optional<int> inherited_fd(std::string_view value) {
    if (!value.starts_with(fd_line_prefix)) return std::nullopt;
    std::string_view digits = value.substr(fd_line_prefix.size());
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return dos_atoi(digits);
}

// The caller's speed as the switches give it: the B switch furthest left, which wins there.
int speed_of(const std::vector<std::string_view>& switches) {
    for (std::string_view arg : switches)
        if (!arg.empty() && (arg[0] == 'B' || arg[0] == 'b')) return dos_atoi(arg.substr(1));
    return 0;
}

std::string no_option_line(std::string_view name) {
    return "filewarden: no such option: " + std::string(name);
}

}  // namespace

DoorAsk door_ask(const std::vector<std::string_view>& args) {
    if (args.empty() || !usage_error_line(args).empty()) return DoorAsk::usage_error;
    SplitArguments split = split_arguments(args);
    if (has_option(split, help_option) || has_option(split, short_help_option))
        return DoorAsk::usage;
    if (has_option(split, version_option)) return DoorAsk::version;
    return DoorAsk::run;
}

// The first thing wrong, in the order a sysop reads the command line: a mistyped option, an
// option without its value, a line the door cannot use, and a line without a speed.
std::string usage_error_line(const std::vector<std::string_view>& args) {
    SplitArguments split = split_arguments(args);
    for (const OptionWord& word : split.options) {
        if (!word.known) return no_option_line(word.name);
        if (is_one_of(word.name, valued_options) && (!word.value || word.value->empty()))
            return "filewarden: " + std::string(word.name) + " needs a value";
    }
    // --help and --version answer without a call, so what the call would use is not looked at.
    if (has_option(split, help_option) || has_option(split, short_help_option) ||
        has_option(split, version_option))
        return "";
    if (std::optional<std::string_view> line = value_of(split, line_option)) {
        std::optional<int> fd = inherited_fd(*line);
        if (*line != stdio_line && !fd)
            return "filewarden: --line takes stdio or fd:N, not " + std::string(*line);
        if (fd && !line_fd_is_line(*fd))
            return "filewarden: --line " + std::string(*line) +
                   ": the descriptor is not an open socket or terminal";
        if (speed_of(split.switches) <= 0)
            return "filewarden: --line needs a B switch above 0, the caller's speed";
    }
    if (std::optional<std::string_view> path = value_of(split, operator_option)) {
        if (!operator_path_usable(std::string(*path)))
            return "filewarden: --operator " + std::string(*path) +
                   ": not a place for the operator's socket (a file is there, or no directory)";
    }
    return "";
}

bool usage_error_wants_usage(const std::vector<std::string_view>& args) {
    if (args.empty()) return true;
    SplitArguments split = split_arguments(args);
    return std::any_of(split.options.begin(), split.options.end(),
                       [](const OptionWord& word) { return !word.known; });
}

std::vector<std::string_view> switch_arguments(const std::vector<std::string_view>& args) {
    return split_arguments(args).switches;
}

void read_door_options(const std::vector<std::string_view>& args) {
    SplitArguments split = split_arguments(args);
    if (std::optional<std::string_view> line = value_of(split, line_option)) {
        if (std::optional<int> fd = inherited_fd(*line)) {
            call.line_way = LineWay::inherited_fd;
            call.line_fd = *fd;
        } else {
            call.line_way = LineWay::stdio;
        }
    }
    call.line_telnet = has_option(split, telnet_option);
    call.caller_utf8 = has_option(split, utf8_option);
    if (std::optional<std::string_view> path = value_of(split, operator_option))
        call.operator_path = std::string(*path);
}
