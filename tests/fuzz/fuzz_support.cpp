#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::filesystem::path scratch;

// Removes the scratch directory when the fuzzer ends its run.
void remove_scratch() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::filesystem::path& enter_scratch_directory() {
    if (!scratch.empty()) return scratch;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "filewarden-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    scratch = pattern;
    std::filesystem::current_path(scratch);
    std::atexit(remove_scratch);
    int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device >= 0) {
        std::fflush(stdout);
        dup2(null_device, STDOUT_FILENO);
        close(null_device);
    }
    return scratch;
}

void write_scratch_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_scratch_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fuzz_check(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "broken property: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}
