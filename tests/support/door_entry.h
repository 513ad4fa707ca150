// The door entries of the README's "Connecting a caller": the command line a sysop puts into
// the BBS's door entry for each way the door reaches its caller, as the tests run it, and the
// small start script that stands for the BBS where a server runs the door.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

// The caller on the door's own terminal, which a telnet server made.
inline constexpr std::string_view stdio_entry = "filewarden --line stdio B38400 T30 S";
// The same under an SSH server, for the caller's UTF-8 terminal.
inline constexpr std::string_view ssh_entry = "filewarden --line stdio --caller-utf8 B38400 T30 S";
// The caller's raw telnet socket inherited at descriptor 5, as DOOR32.SYS names it.
inline constexpr std::string_view door32_entry = "filewarden --line fd:5 --telnet B38400 T30 S";
inline constexpr int door32_descriptor = 5;
// The operator's screen on a socket in the exchange directory, and the operator's program.
inline constexpr std::string_view operator_entry =
    "filewarden --line stdio --operator operator.sock B38400 T30 S";
inline constexpr std::string_view operator_option = "--operator";
inline constexpr std::string_view operator_socket_name = "operator.sock";
inline constexpr std::string_view watch_entry = "filewarden-watch /srv/bbs/exchange/operator.sock";

// The entry's words, the program given in place of "filewarden", the comparison's S replaced
// by the job's switches when there are any.
std::vector<std::string> door_entry_words(std::string_view entry, const std::string& program,
                                          const std::vector<std::string>& job = {});

// The words with the operator's option and socket put before the first switch, as the README
// says to add them to any entry.
std::vector<std::string> with_operator(std::vector<std::string> words);

// The README's section under a heading of its own ("## name"), to the next such heading; empty
// when there is none.
std::string readme_section(std::string_view name);

// The README's forced command for an SSH key, its exchange directory /srv/bbs/exchange.
inline constexpr std::string_view ssh_forced_command_prefix =
    "command=\"cd /srv/bbs/exchange && exec ";

// What the BBS says to the caller once the door has handed the call back.
inline constexpr std::string_view back_at_bbs = "back at the BBS";

// Writes two executable scripts that stand for a BBS whose telnet or SSH server runs it:
// door_script records its process (the door, once it has run it in its place) in pid_file,
// goes to the board directory and runs the words there; bbs_script, with SIGHUP ignored, runs
// door_script, records the door's exit code in status_file, says back_at_bbs and waits for the
// caller's next line.
void write_bbs_scripts(const std::filesystem::path& bbs_script,
                       const std::filesystem::path& door_script,
                       const std::filesystem::path& pid_file,
                       const std::filesystem::path& status_file, const std::filesystem::path& board,
                       const std::vector<std::string>& words);

// The door's process as its start script recorded it; -1 when no script wrote it in time.
pid_t recorded_door(const std::filesystem::path& pid_file, std::chrono::milliseconds timeout = 10s);

// True once the process has ended (gone, or a zombie its parent has not taken); false when it
// still runs after the timeout.
bool wait_process_end(pid_t pid, std::chrono::milliseconds timeout = 20s);
