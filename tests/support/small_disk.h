// A small file system of its own for a test of a full disk: a tmpfs mounted on a temporary
// directory and unmounted at the end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

struct SmallDisk {
    TempDir dir;
    bool mounted = false;
    std::string why_not;  // why it could not be mounted, for the skip message
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    const std::filesystem::path& path() const { return dir.path; }
    std::filesystem::path operator/(std::string_view name) const { return dir.path / name; }
    // Writes filler into a file until the disk takes no more byte.
    void fill(std::string_view name = "FILLER") const;
    std::size_t bytes_free() const;
};

// The bytes the disk gives a file at a time: once it is full, a file still takes what fits in
// its last page.
std::size_t disk_page_bytes();

// Whole CR LF lines of exactly that many bytes (at least 2), as a log holds them.
std::string whole_lines(std::size_t bytes);

// Skips the test with a message where the machine does not let it mount a file system.
#define SKIP_UNLESS_MOUNTED(disk) \
    if (!(disk).mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << (disk).why_not
