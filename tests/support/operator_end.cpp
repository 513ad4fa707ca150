#include "tests/support/operator_end.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

constexpr auto connect_timeout = std::chrono::seconds(10);
constexpr auto look_again = std::chrono::milliseconds(20);

// One read of what is waiting; 0 at the socket's end, -1 when nothing is there.
ssize_t read_some(int fd, std::string& into) {
    char buffer[65536];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return 0;
    return got;
}

// Reads until done says so, the socket ends or the deadline; true when done said so, or when
// the socket ended and done is nullptr.
bool read_while(int fd, std::string& into, std::chrono::milliseconds timeout,
                const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done && done()) return true;
        ssize_t got = read_some(fd, into);
        if (got == 0) return done ? done() : true;
        if (got > 0) continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd in{fd, POLLIN, 0};
        ::poll(&in, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

// The door makes the socket at its start; a test may connect before the door got there.
OperatorEnd::OperatorEnd(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) throw std::runtime_error("path too long: " + name);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    auto deadline = std::chrono::steady_clock::now() + connect_timeout;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("socket");
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
        ::close(fd);
        fd = -1;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("no operator socket at " + name + ": " + std::strerror(errno));
        std::this_thread::sleep_for(look_again);
    }
}

OperatorEnd::~OperatorEnd() {
    close();
}

bool OperatorEnd::read_until(std::string_view text, std::chrono::milliseconds timeout) {
    return read_while(fd, received, timeout,
                      [&] { return received.find(text) != std::string::npos; });
}

bool OperatorEnd::read_waiting() {
    for (;;) {
        ssize_t got = read_some(fd, received);
        if (got == 0) return false;
        if (got < 0) return true;
    }
}

bool OperatorEnd::read_to_end(std::chrono::milliseconds timeout) {
    return read_while(fd, received, timeout, nullptr);
}

void OperatorEnd::send(std::string_view keys) {
    while (!keys.empty()) {
        ssize_t sent = ::send(fd, keys.data(), keys.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) throw std::runtime_error("the operator's keys were not taken");
        keys.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void OperatorEnd::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
