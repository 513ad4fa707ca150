// The tests' own launcher, as inetd, or a BBS that hands its door the caller's socket:
//   accept_one --stdio PROGRAM [ARGS...]   the connection on standard input and output, the
//                                          program run in the launcher's place, as inetd does
//   accept_one --fd=N PROGRAM [ARGS...]    the connection at descriptor N of a child, the rest
//                                          as inherited; the launcher keeps its own copy, waits
//                                          for the child and then has the caller back, as a BBS
// It listens on a port of its own on 127.0.0.1 (the system's choice), says which on standard
// output ("accepting on 127.0.0.1 port N"), takes one connection and stops listening. As the
// BBS it says "door pid P" when the child runs and "door exit S" when it has ended (S its exit
// code, 128 + the signal that killed it), sends the caller back_at_bbs, closes its side and
// reads what the caller still sends until the caller closes too.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int accept_timeout_ms = 60'000;  // a test that never connects leaves no launcher behind
constexpr int caller_close_timeout_ms = 10'000;  // the longest wait for the caller to close
constexpr std::string_view back_at_bbs = "\r\nback at the BBS\r\n";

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

// The child's exit code, or 128 + the signal that ended it.
int exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

// The BBS's part: the door as a child with the connection at its descriptor, then the caller
// back at the BBS until the caller closes the connection.
int run_door(int connection, int descriptor, char** program) {
    pid_t door = fork();
    if (door < 0) give_up("fork");
    if (door == 0) {
        place_at(connection, descriptor);
        if (connection != descriptor) close(connection);
        execv(program[0], program);
        give_up(program[0]);
    }
    std::printf("door pid %d\n", static_cast<int>(door));
    std::fflush(stdout);
    int status = 0;
    while (waitpid(door, &status, 0) < 0) {
        if (errno != EINTR) give_up("waitpid");
    }
    std::printf("door exit %d\n", exit_code(status));
    std::fflush(stdout);
    [[maybe_unused]] ssize_t sent = write(connection, back_at_bbs.data(), back_at_bbs.size());
    shutdown(connection, SHUT_WR);
    // Reading to the caller's end leaves nothing unread, whose close would reset the connection.
    char ignored[4096];
    for (;;) {
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, caller_close_timeout_ms) <= 0) break;
        if (read(connection, ignored, sizeof ignored) <= 0) break;
    }
    return 0;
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
    if (descriptor >= 0) return run_door(connection, descriptor, argv + 2);
    place_at(connection, 0);
    place_at(connection, 1);
    if (connection > 1) close(connection);
    execv(argv[2], argv + 2);
    give_up(argv[2]);
}
