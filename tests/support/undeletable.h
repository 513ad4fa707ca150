// A file that nobody can delete for a test's scope, as on a board whose upload lies where the
// door may not remove it, and deletable again at the end.
#pragma once

#include <filesystem>
#include <string>

// The superuser, whom no permission stops, gets the file marked immutable; anyone else gets its
// directory made read-only. Declared after the directory that holds the file, so it is undone
// before that directory goes.
struct Undeletable {
    std::filesystem::path file;
    bool immutable = false;         // the file's immutable flag was set
    bool read_only_parent = false;  // the directory's write permission was taken away
    std::string why_not;            // why the file could not be made undeletable, for the skip
    explicit Undeletable(const std::filesystem::path& path);
    ~Undeletable();
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool held() const { return immutable || read_only_parent; }
};

// Skips the test with a message where the machine lets nothing make a file undeletable.
#define SKIP_UNLESS_UNDELETABLE(undeletable) \
    if (!(undeletable).held())               \
    GTEST_SKIP() << "cannot make a file undeletable here: " << (undeletable).why_not
