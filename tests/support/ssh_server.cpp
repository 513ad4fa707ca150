#include "tests/support/ssh_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// sshd's directory for its unprivileged child, fixed when it was built.
const fs::path privilege_separation_dir = "/run/sshd";

// Runs a program to its end with its output left out; its exit status, or -1.
int run_quietly(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A new ed25519 key pair without a passphrase at path and path.pub.
bool make_key(const fs::path& path) {
    return run_quietly({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C",
                        "filewarden-test", "-f", path.string()}) == 0;
}

// A line of a config or key file.
std::string first_line(const fs::path& path) {
    std::string text = read_text(path);
    return text.substr(0, text.find('\n'));
}

}  // namespace

// sshd and its key maker are installed, and the test runs as root.
std::string ssh_server_unavailable() {
    if (access(std::string(ssh_server_program).c_str(), X_OK) != 0)
        return "sshd is not installed (Debian's openssh-server)";
    if (access("/usr/bin/ssh-keygen", X_OK) != 0 || access("/usr/bin/ssh", X_OK) != 0)
        return "ssh and ssh-keygen are not installed (Debian's openssh-client)";
    if (geteuid() != 0) return "sshd needs root for its privilege separation; the test is not root";
    return "";
}

// Keys, authorized_keys with the forced command, and a configuration that reads nothing of the
// machine's own; then sshd -i on the launcher's connection.
std::string start_ssh_server(SshServer& server, const fs::path& dir,
                             const std::string& forced_command) {
    fs::path host_key = dir / "ssh_host_ed25519_key";
    server.caller_key = dir / "caller_key";
    server.known_hosts = dir / "known_hosts";
    if (!make_key(host_key) || !make_key(server.caller_key)) return "ssh-keygen failed";
    std::error_code ignored;
    if (!fs::is_directory(privilege_separation_dir)) {
        fs::create_directory(privilege_separation_dir, ignored);
        fs::permissions(privilege_separation_dir,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ignored);
    }
    if (forced_command.find('"') != std::string::npos) return "a forced command holds a quote";
    write_file(dir / "authorized_keys",
               "command=\"" + forced_command +
                   "\",no-port-forwarding,no-agent-forwarding,no-X11-forwarding " +
                   first_line(fs::path(server.caller_key.string() + ".pub")) + "\n");
    fs::path config = dir / "sshd_config";
    write_file(config, "HostKey " + host_key.string() +
                           "\n"
                           "AuthorizedKeysFile " +
                           (dir / "authorized_keys").string() +
                           "\n"
                           "StrictModes no\n"
                           "PubkeyAuthentication yes\n"
                           "PasswordAuthentication no\n"
                           "KbdInteractiveAuthentication no\n"
                           "UsePAM no\n"
                           "PermitRootLogin forced-commands-only\n"
                           "PrintMotd no\n"
                           "PrintLastLog no\n"
                           "PidFile none\n"
                           "LogLevel ERROR\n");
    // -e: its messages on standard error, the launcher's terminal, where a failure shows.
    return start_loopback_launch(
        server.launch, dir, "--stdio",
        {std::string(ssh_server_program), "-i", "-e", "-f", config.string()});
}
