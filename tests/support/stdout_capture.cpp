/*
 * Points descriptor 1 at a temporary file for the object's lifetime, so output written straight to
 * the descriptor is caught too; text() reads the file so far, and destruction restores the saved
 * descriptor.
 */
#include "tests/support/stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "host/console.h"
#include "tests/support/temp_dir.h"

StdoutCapture::StdoutCapture() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "filewarden-out-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    file = pattern;
    // Output buffered earlier must leave before the switch, or it would land in the capture.
    console_flush();
    std::fflush(stdout);
    saved_fd = dup(1);
    dup2(fd, 1);
    close(fd);
}

StdoutCapture::~StdoutCapture() {
    console_flush();
    std::fflush(stdout);
    dup2(saved_fd, 1);
    close(saved_fd);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::string StdoutCapture::text() {
    console_flush();
    std::fflush(stdout);
    return read_text(file);
}
