#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

std::string as_read(std::string_view bytes) {
    std::string_view cut = bytes.substr(0, bytes.find('\x1a'));
    std::string text;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        if (cut[i] == '\r' && i + 1 < cut.size() && cut[i + 1] == '\n') continue;
        text += cut[i];
    }
    return text;
}

std::string with_crlf(std::string_view text) {
    std::string bytes;
    for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
}

std::string pstring_at(std::string_view bytes, std::size_t at, std::size_t field_bytes) {
    if (at >= bytes.size()) return {};
    const std::size_t length = static_cast<std::uint8_t>(bytes[at]);
    return std::string(bytes.substr(at + 1, std::min(length, field_bytes - 1)));
}

std::uint16_t word_at(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}
