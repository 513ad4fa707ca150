// The copy batch that a file request leaves for the exit path, run as DOS would run its copies.
#include "host/dos_copy_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_ops.h"
#include "host/file_ordinary.h"
#include "host/file_text.h"

namespace {

constexpr std::size_t piece_chars = 256;  // a batch line is read in pieces of this size

// Closes a descriptor at the end of a scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

constexpr std::string_view command_blanks = " \t\r";  // what parts a command's words

// The line as the screen shows it: its words, one blank between each.
std::string shown_line(const std::vector<std::string_view>& words) {
    std::string line;
    for (std::string_view word : words) {
        if (!line.empty()) line += ' ';
        line += word;
    }
    return line;
}

// A whole line of the batch, however long, without its line end; nothing at the end.
std::optional<std::string> read_line(TextFile& batch) {
    std::optional<std::string> line;
    while (std::optional<std::string> piece = read_text_piece(batch, piece_chars)) {
        if (!line) line.emplace();
        *line += *piece;
        if (line->back() == '\n') {
            line->pop_back();
            break;
        }
    }
    return line;
}

// Takes a failed copy away from the target's name, which would otherwise send half a file as if
// it were whole: the name goes where the directory lets it go, else the bytes do; true when
// either is done.
bool withdraw_failed_copy(int fd, const std::string& target) {
    return unlink(target.c_str()) == 0 || ftruncate(fd, 0) == 0;
}

// Writes the copy over an existing ordinary file in place, for a target whose directory takes
// no new file: the old contents must not stay behind for the next caller. A link in the
// target's place is not followed, so no file outside the directory is written through it.
bool copy_in_place(int source, const struct stat& source_status, const std::string& target) {
    Descriptor out(open_ordinary_host(target, O_WRONLY | O_NOFOLLOW).fd);
    if (out.fd < 0) return false;
    int flags = fcntl(out.fd, F_GETFL);
    bool copied = flags >= 0 && fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
                  ftruncate(out.fd, 0) == 0 && copy_file_bytes(source, out.fd) &&
                  finish_copy(out.fd, source_status);
    if (!copied) withdraw_failed_copy(out.fd, target);
    if (close(out.fd) != 0) {
        copied = false;
        unlink(target.c_str());
    }
    out.fd = -1;
    return copied;
}

// Copies the source to the target: beside it and renamed over, else over it in place.
bool copy_file(int source, const struct stat& source_status, const std::string& target) {
    BesideCopy beside = copy_beside(source, source_status, target);
    if (beside != BesideCopy::no_room) return beside == BesideCopy::copied;
    // The source is read again from its start.
    if (lseek(source, 0, SEEK_SET) != 0) return false;
    return copy_in_place(source, source_status, target);
}

// The host path a copy writes: the target itself, or the source's name as the disk holds it
// inside the target directory (the current directory when no target is given).
std::string copy_target(const std::string& source_path, std::string_view target) {
    std::string own_name = source_path.substr(source_path.rfind('/') + 1);
    if (target.empty()) return host_path(own_name);
    std::string target_path = host_path(target);
    struct stat status;
    bool is_directory = stat(target_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (!is_directory && !ends_with_separator(target)) return target_path;
    std::string joined(target);
    bool bare_drive = joined.size() == 2 && joined[1] == ':';
    if (!ends_with_separator(joined) && !bare_drive) joined += '\\';
    return host_path(joined + own_name);
}

// One line of the batch's report: the names come from the batch file and show as glyphs,
// so a control code in one never drives the operator's terminal.
void report(std::string_view what, std::string_view names) {
    console_write(what);
    console_write_glyphs(names);
    console_write("\n");
}

// Runs one "copy SOURCE [TARGET]" command, reporting what DOS's copy would have refused; true
// when the file was copied.
bool run_copy(std::string_view source, std::string_view target) {
    std::string source_path = host_path(source);
    // A named pipe given as the source is no file to copy, and its open never holds the exit path.
    const OrdinaryFile opened = open_ordinary_host(source_path, O_RDONLY);
    Descriptor in(opened.fd);
    const struct stat& status = opened.status;
    if (in.fd < 0) {
        report("Cannot find the file ", source);
        return false;
    }
    std::string target_path = copy_target(source_path, target);
    // The same file under another name (a link, the directory it lies in, another case)
    // would be emptied by its own copy; DOS refuses it too.
    struct stat target_status;
    if (stat(target_path.c_str(), &target_status) == 0 && target_status.st_dev == status.st_dev &&
        target_status.st_ino == status.st_ino) {
        report("File cannot be copied onto itself: ", source);
        return false;
    }
    if (!copy_file(in.fd, status, target_path)) {
        std::string shown =
            target.empty() ? std::string("the current directory") : std::string(target);
        report("Cannot copy ", std::string(source) + " to " + shown);
        return false;
    }
    console_write("        1 file(s) copied\n");
    return true;
}

}  // namespace

// Runs the copy commands of the batch one line at a time, going on after any failure. The
// local screen shows each command as DOS echoed it, then how it went.
int run_copy_batch(std::string_view dos_batch_path) {
    std::optional<TextFile> batch = open_text(dos_batch_path, "rt");
    if (!batch) {
        report("Cannot find the batch file ", dos_batch_path);
        return 0;
    }
    int copied = 0;
    while (std::optional<std::string> line = read_line(*batch)) {
        std::vector<std::string_view> words = split_words(*line, command_blanks);
        if (words.empty()) continue;
        report("", shown_line(words));
        if (!dos_equal(words[0], "copy")) {
            report("Bad command or file name: ", shown_line(words));
        } else if (words.size() == 1) {
            report("Required parameter missing: ", shown_line(words));
        } else if (words.size() > 3) {
            report("Too many parameters: ", shown_line(words));
        } else if (run_copy(words[1], words.size() == 3 ? words[2] : std::string_view())) {
            ++copied;
        }
    }
    return copied;
}
