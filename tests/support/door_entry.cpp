#include "tests/support/door_entry.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

constexpr auto poll_interval = 20ms;

// The words of a command line that a BBS splits at blanks.
std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// One word for the shell, as it is: quoted, with every single quote spelt out.
std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The one-letter state of a process from /proc, 0 when it is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return 0;
    std::size_t name_end = text.rfind(')');  // the name in parentheses may hold blanks
    if (name_end == std::string::npos || name_end + 2 >= text.size()) return 0;
    return text[name_end + 2];
}

}  // namespace

// The README's words with the program and the job put in.
std::vector<std::string> door_entry_words(std::string_view entry, const std::string& program,
                                          const std::vector<std::string>& job) {
    std::vector<std::string> words;
    for (std::string& word : split_words(entry)) {
        if (word == "filewarden") {
            words.push_back(program);
        } else if (word == "S" && !job.empty()) {
            words.insert(words.end(), job.begin(), job.end());
        } else {
            words.push_back(std::move(word));
        }
    }
    return words;
}

// The option goes after the line's options, before the switches (the first word without "--"
// that is no option's value).
std::vector<std::string> with_operator(std::vector<std::string> words) {
    std::size_t at = 1;
    while (at < words.size() && words[at].starts_with("--")) at += words[at] == "--line" ? 2 : 1;
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(at),
                 {std::string(operator_option), std::string(operator_socket_name)});
    return words;
}

// Reads the README from the source tree.
std::string readme_section(std::string_view name) {
    std::string readme = read_text(std::filesystem::path(FILEWARDEN_SOURCE_DIR) / "README.md");
    std::string heading = "\n## " + std::string(name) + "\n";
    std::size_t start = readme.find(heading);
    if (start == std::string::npos) return "";
    std::size_t end = readme.find("\n## ", start + heading.size());
    return readme.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// Writes a shell script that its owner and the others may run.
void write_script(const std::filesystem::path& script, const std::string& text) {
    write_file(script, "#!/bin/sh\n" + text);
    std::filesystem::permissions(
        script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
}

// Every word quoted, so that a DOS path's backslashes reach the door as they are. The door runs
// as the BBS's child, so the call goes back to the BBS after it, as on a real board: the server
// keeps the caller's connection and forwards the door's last screen.
void write_bbs_scripts(const std::filesystem::path& bbs_script,
                       const std::filesystem::path& door_script,
                       const std::filesystem::path& pid_file,
                       const std::filesystem::path& status_file, const std::filesystem::path& board,
                       const std::vector<std::string>& words) {
    std::string command = "exec";
    for (const std::string& word : words) command += " " + shell_quoted(word);
    write_script(door_script, "echo $$ > " + shell_quoted(pid_file.string()) + "\ncd " +
                                  shell_quoted(board.string()) + " || exit 1\n" + command + "\n");
    // The BBS outlives a hang-up until its door has ended, as a BBS waits for its door to write
    // the caller's record back; it leaves SIGHUP ignored to the door, which takes it as its own.
    write_script(bbs_script, "trap '' HUP\n" + shell_quoted(door_script.string()) + "\necho $? > " +
                                 shell_quoted(status_file.string()) + "\nprintf '\\r\\n%s\\r\\n' " +
                                 shell_quoted(std::string(back_at_bbs)) + "\nread answer\n");
}

// Waits for the script's line in the pid file.
pid_t recorded_door(const std::filesystem::path& pid_file, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(pid_file);
        std::string line;
        if (std::getline(in, line) && !line.empty()) return static_cast<pid_t>(std::stol(line));
        std::this_thread::sleep_for(poll_interval);
    }
    return -1;
}

// Looks at the process until it is no longer running.
bool wait_process_end(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        char state = process_state(pid);
        if (state == 0 || state == 'Z' || state == 'X') return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll_interval);
    }
}
