// The caller's line connected as its name says: a path is a device or a socket, HOST:PORT a
// TCP port; what went wrong is given in words.
#include "tools/caller/caller_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The host and port of HOST:PORT or [HOST]:PORT; false when address is no such pair.
bool split_host_port(std::string_view address, std::string& host, std::string& port) {
    if (address.find('/') != std::string_view::npos) return false;
    std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == address.size()) return false;
    std::string_view digits = address.substr(colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    std::string_view name = address.substr(0, colon);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name.empty()) return false;
    host = name;
    port = digits;
    return true;
}

// A TCP connection to the first address of host that takes it.
int connect_tcp(const std::string& host, const std::string& port, std::string& fault) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int code = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); code != 0) {
        fault = host + ": " + ::gai_strerror(code);
        return -1;
    }
    int fd = -1;
    fault = host + ":" + port + ": no address answers";
    for (addrinfo* each = found; each != nullptr && fd < 0; each = each->ai_next) {
        fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC, each->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, each->ai_addr, each->ai_addrlen) != 0) {
            fault = host + ":" + port + ": " + std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

}  // namespace

// A connection to the UNIX-domain stream socket at path.
int connect_unix(const std::string& path, std::string& fault) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        fault = path + ": the path is too long for a socket";
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fault = path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// The device at path, opened without becoming the controlling terminal; a terminal is made raw.
int open_device(const std::string& path, std::string& fault) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fault = path + ": " + std::strerror(errno);
        return -1;
    }
    termios mode{};
    if (::isatty(fd) && ::tcgetattr(fd, &mode) == 0) {
        ::cfmakeraw(&mode);
        mode.c_cflag |= CREAD;
        ::tcsetattr(fd, TCSANOW, &mode);
    }
    return fd;
}

}  // namespace

// A name with a path separator or an existing entry is a path; HOST:PORT is a TCP port.
int connect_caller_line(std::string_view address, std::string& fault) {
    std::string path(address);
    struct stat entry {};
    bool exists = ::stat(path.c_str(), &entry) == 0;
    std::string host;
    std::string port;
    if (!exists && split_host_port(address, host, port)) return connect_tcp(host, port, fault);
    if (!exists) {
        fault = path + ": " + std::strerror(errno);
        return -1;
    }
    if (S_ISSOCK(entry.st_mode)) return connect_unix(path, fault);
    if (S_ISCHR(entry.st_mode)) return open_device(path, fault);
    fault = path + ": neither a device nor a socket";
    return -1;
}
