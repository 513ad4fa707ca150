// Standard output caught in a file for a scope, as the local screen would show it.
#pragma once

#include <filesystem>
#include <string>

struct StdoutCapture {
    std::filesystem::path file;
    int saved_fd = -1;
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text();  // everything written so far
};
