#include "tests/support/socat_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr auto setup_timeout = std::chrono::seconds(10);

// The address of a port on 127.0.0.1.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that was free a moment ago: the system's choice for a socket bound to port 0.
int free_port() {
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return 0;
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(probe);
    return port;
}

// Connects to the port, trying again while socat is still starting.
int connect_until(int port, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in address = loopback(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// True when a socket listens on the TCP port of 127.0.0.1, as the system's table of them says.
bool port_listening(int port) {
    std::ifstream table("/proc/net/tcp");
    std::ostringstream address;
    address << "0100007F:" << std::uppercase << std::hex << std::setw(4) << std::setfill('0')
            << port;
    std::string wanted = address.str();
    std::string slot, local, remote, state;
    std::string rest;
    std::getline(table, rest);  // the heading
    while (table >> slot >> local >> remote >> state) {
        if (local == wanted && state == "0A") return true;  // 0A: listening
        std::getline(table, rest);
    }
    return false;
}

// Starts socat listening on a free port with its pseudo-terminal linked at link.
std::string spawn_socat(SocatLine& line, const std::filesystem::path& link) {
    line.port = free_port();
    if (line.port == 0) return "no free TCP port";
    // wait-slave: socat holds the pseudo-terminal's other side only until the door opens it, so
    // it notices when the door closes the line and hangs up the caller.
    std::vector<std::string> words{
        "socat", "TCP-LISTEN:" + std::to_string(line.port) + ",bind=127.0.0.1,reuseaddr",
        "PTY,link=" + link.string() + ",raw,echo=0,wait-slave,pty-interval=0.05"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        int nothing = open("/dev/null", O_RDWR);
        if (nothing >= 0) dup2(nothing, 0);
        execvp("socat", argv.data());
        _exit(127);
    }
    line.pid = child;
    return "";
}

}  // namespace

// Looks along PATH as a shell would.
bool program_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Closes the connection still held and ends socat.
SocatLine::~SocatLine() {
    if (client >= 0) close(client);
    if (pid > 0) {
        kill(pid, SIGTERM);
        int ignored = 0;
        waitpid(pid, &ignored, 0);
    }
}

// Waits for the link socat makes once the connection is there.
bool wait_for_link(const std::filesystem::path& link) {
    auto deadline = std::chrono::steady_clock::now() + setup_timeout;
    while (!std::filesystem::exists(link)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts socat, connects to it and waits for its pseudo-terminal's link.
std::string start_socat_line(SocatLine& line, const std::filesystem::path& link) {
    if (std::string fault = spawn_socat(line, link); !fault.empty()) return fault;
    auto deadline = std::chrono::steady_clock::now() + setup_timeout;
    line.client = connect_until(line.port, deadline);
    if (line.client < 0) return "cannot connect to socat on port " + std::to_string(line.port);
    if (!wait_for_link(link)) return "socat made no link " + link.string();
    return "";
}

// Starts socat and waits until it listens.
std::string start_socat_listener(SocatLine& line, const std::filesystem::path& link) {
    if (std::string fault = spawn_socat(line, link); !fault.empty()) return fault;
    auto deadline = std::chrono::steady_clock::now() + setup_timeout;
    while (!port_listening(line.port)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return "socat does not listen on port " + std::to_string(line.port);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}
