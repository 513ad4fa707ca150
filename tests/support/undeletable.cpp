// Marks a file undeletable: the inode's immutable flag as the superuser, else a read-only
// directory.
#include "tests/support/undeletable.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

// Sets or clears the file's immutable flag; empty when done, else why not.
std::string set_immutable(const fs::path& file, bool on) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    int flags = 0;
    std::string problem;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        problem = std::strerror(errno);
    } else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) problem = std::strerror(errno);
    }
    ::close(fd);
    return problem;
}

}  // namespace

Undeletable::Undeletable(const fs::path& path) : file(path) {
    if (::geteuid() == 0) {
        why_not = set_immutable(file, true);
        immutable = why_not.empty();
        return;
    }
    std::error_code error;
    fs::permissions(file.parent_path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    read_only_parent = !error;
    if (error) why_not = error.message();
}

Undeletable::~Undeletable() {
    if (immutable) set_immutable(file, false);
    if (read_only_parent) {
        std::error_code ignored;
        fs::permissions(file.parent_path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
}
