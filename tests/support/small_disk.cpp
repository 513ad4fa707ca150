// A tmpfs of a few kilobytes that a test fills to meet a full disk.
#include "tests/support/small_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <vector>

SmallDisk::SmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        mounted = true;
    } else {
        why_not = std::strerror(errno);
    }
}

// The body runs before the dir member is destroyed, so the mount is detached first.
SmallDisk::~SmallDisk() {
    if (!mounted) return;
    // Whatever a test left open or running there, the mount goes with the test.
    if (::umount2(dir.path.c_str(), MNT_DETACH) != 0) ::umount2(dir.path.c_str(), MNT_FORCE);
}

void SmallDisk::fill(std::string_view name) const {
    const int fd = ::open((dir.path / name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'x');
    // A short write keeps the size, while a failed one halves it from 4096 down to 1, so the last
    // gap smaller than a block is filled too; at 0 the loop ends.
    for (std::size_t size = block.size(); size > 0;) {
        const ssize_t put = ::write(fd, block.data(), size);
        if (put <= 0) size /= 2;
    }
    ::close(fd);
}

std::size_t SmallDisk::bytes_free() const {
    struct statvfs fs {};
    if (::statvfs(dir.path.c_str(), &fs) != 0) return 0;
    return static_cast<std::size_t>(fs.f_bavail) * fs.f_frsize;
}

std::size_t disk_page_bytes() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::string whole_lines(std::size_t bytes) {
    std::string text;
    for (int n = 0; text.size() + 40 <= bytes; ++n)
        text += "An old line " + std::to_string(n) + "\r\n";
    // The loop's reserve of 40 exceeds its longest line, so this length cannot go negative. For 50
    // bytes, one line of 15 is added, then 33 dots and CR LF.
    text += std::string(bytes - text.size() - 2, '.') + "\r\n";
    return text;
}
