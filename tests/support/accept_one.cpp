// The tests' own launcher, as inetd or a BBS that hands its doors the caller's socket:
//   accept_one --stdio PROGRAM [ARGS...]   the connection on standard input and output
//   accept_one --fd=N PROGRAM [ARGS...]    the connection at descriptor N, the rest as inherited
// It listens on a port of its own on 127.0.0.1 (the system's choice), says which on standard
// output ("accepting on 127.0.0.1 port N"), takes one connection, stops listening and runs
// the program in its own place on that connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int accept_timeout_ms = 60'000;  // a test that never connects leaves no launcher behind

// Says what failed, on standard error, and ends with the code of a program that could not run.
[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "accept_one: %s: %s\n", what, std::strerror(errno));
    std::exit(127);
}

// The listening socket on 127.0.0.1 and a port the system picks; the port through *port.
int listen_on_loopback(int* port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) give_up("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) give_up("bind");
    if (listen(listener, 1) != 0) give_up("listen");
    socklen_t size = sizeof address;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        give_up("getsockname");
    *port = ntohs(address.sin_port);
    return listener;
}

// The one connection; gives up when none comes in time.
int accept_connection(int listener) {
    pollfd waiting{listener, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&waiting, 1, accept_timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        errno = ready == 0 ? ETIMEDOUT : errno;
        give_up("accept");
    }
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) give_up("accept");
    close(listener);
    return connection;
}

// Puts the connection at a descriptor that the program inherits (dup2 drops close-on-exec).
void place_at(int connection, int target) {
    if (connection == target) {
        if (fcntl(target, F_SETFD, 0) != 0) give_up("fcntl");
        return;
    }
    if (dup2(connection, target) != target) give_up("dup2");
}

}  // namespace

// Reads the placement, listens, accepts and runs the program on the connection.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: accept_one --stdio|--fd=N PROGRAM [ARGS...]\n");
        return 2;
    }
    std::string_view placement = argv[1];
    int descriptor = -1;  // -1: standard input and output
    if (placement.starts_with("--fd=")) {
        descriptor = std::atoi(argv[1] + 5);
        if (descriptor <= 2) {
            std::fprintf(stderr, "accept_one: the descriptor must be above 2\n");
            return 2;
        }
    } else if (placement != "--stdio") {
        std::fprintf(stderr, "accept_one: %s: neither --stdio nor --fd=N\n", argv[1]);
        return 2;
    }

    int port = 0;
    int listener = listen_on_loopback(&port);
    std::printf("accepting on 127.0.0.1 port %d\n", port);
    std::fflush(stdout);
    int connection = accept_connection(listener);
    if (descriptor < 0) {
        place_at(connection, 0);
        place_at(connection, 1);
    } else {
        place_at(connection, descriptor);
    }
    if (connection != 0 && connection != 1 && connection != descriptor) close(connection);
    execv(argv[2], argv + 2);
    give_up(argv[2]);
}
