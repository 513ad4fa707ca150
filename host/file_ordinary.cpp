// The one opener of the board's files: only an ordinary file is opened, and never waits.
#include "host/file_ordinary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dos_paths.h"

namespace {

int open_host(const std::string& path, int flags) {
    return open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

// The open file when it is an ordinary one; a closed one (-1) for any other kind.
OrdinaryFile ordinary_or_closed(int fd) {
    if (fd < 0) return OrdinaryFile{};
    OrdinaryFile opened;
    if (fstat(fd, &opened.status) != 0 || !S_ISREG(opened.status.st_mode)) {
        close(fd);
        return OrdinaryFile{};
    }
    opened.fd = fd;
    opened.identity = identity_of(opened.status);
    return opened;
}

}  // namespace

// A file that exists as written is opened at the first try, without looking its components
// up; only an open that may create the file looks first, so that it never makes a second
// file beside one spelt in another case. O_NONBLOCK stays set: an ordinary file's reads and
// writes never wait on it anyway.
OrdinaryFile open_ordinary_file(std::string_view dos_path, int flags) {
    int fd = -1;
    if ((flags & O_CREAT) == 0) {
        // Any failure but a missing component is the file's own: host_path names the same.
        std::string written = written_host_path(dos_path);
        if (!written.empty()) {
            fd = open_host(written, flags);
            if (fd < 0 && errno != ENOENT && errno != ENOTDIR) return OrdinaryFile{};
        }
    }
    if (fd < 0) return open_ordinary_host(host_path(dos_path), flags);
    return ordinary_or_closed(fd);
}

OrdinaryFile open_ordinary_host(const std::string& path, int flags) {
    return ordinary_or_closed(open_host(path, flags));
}
