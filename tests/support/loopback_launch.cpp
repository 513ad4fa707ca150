#include "tests/support/loopback_launch.h"

#include <signal.h>

#include <string_view>

namespace {

constexpr std::string_view listening_text = "accepting on 127.0.0.1 port ";

}  // namespace

// Ends every process the launched program left in its group, the program itself too.
LoopbackLaunch::~LoopbackLaunch() {
    if (run.pid > 0) kill(-run.pid, SIGKILL);
}

// Starts the launcher and reads the port it says it listens on.
std::string start_loopback_launch(LoopbackLaunch& launch, const std::filesystem::path& dir,
                                  const std::string& placement,
                                  const std::vector<std::string>& program_and_args) {
    std::vector<std::string> args{placement};
    args.insert(args.end(), program_and_args.begin(), program_and_args.end());
    start_door(
        launch.run,
        {.board = dir, .args = args, .line = CallerLine::outside, .program = accept_one_program});
    if (!wait_for_local(launch.run, "\n", 10s))
        return "the launcher does not listen: " + printable(local_bytes(launch.run));
    std::string said = local_bytes(launch.run);
    std::size_t at = said.find(listening_text);
    if (at == std::string::npos) return "the launcher said " + printable(said);
    launch.port = std::stoi(said.substr(at + listening_text.size()));
    return "";
}
