#include "host/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace {

// DOS folds only the ASCII letters; other bytes of a name compare as they are.
char dos_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (dos_upper(a[i]) != dos_upper(b[i])) return false;
    }
    return true;
}

bool entry_exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The entry of a directory that is the component: exactly that name, else the first in byte
// order of those equal to it without regard to case; nothing when the directory has neither.
std::optional<std::string> find_entry(const std::string& directory, std::string_view component) {
    std::string under = directory;
    if (!under.empty() && under.back() != '/') under += '/';
    if (entry_exists(under + std::string(component))) return std::string(component);
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!same_name_any_case(name, component)) continue;
        if (!best || name < *best) best = std::string(name);
    }
    closedir(listing);
    return best;
}

// Looks up each component of a host path below a directory already found ("" for the
// current one); separators stay as they were, so a trailing one is kept.
std::string resolve_components(std::string base, std::string_view rest) {
    std::string result = base;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t slash = rest.find('/', at);
        if (slash == std::string_view::npos) slash = rest.size();
        std::string_view component = rest.substr(at, slash - at);
        if (!component.empty()) {
            std::optional<std::string> found = find_entry(result, component);
            result += found ? *found : std::string(component);
        }
        if (slash < rest.size()) result += '/';
        at = slash + 1;
    }
    return result;
}

}  // namespace

// The host path of a DOS path, each existing component as the disk spells it; a bare drive
// without its link is the current directory.
std::string host_path(std::string_view dos_path) {
    std::string path(dos_path);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::string base;
    std::string_view rest = path;
    bool has_drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (has_drive) {
        // A board links "C:" in its exchange directory to that drive's root; without the
        // link the drive is dropped and the rest stands as it is.
        std::optional<std::string> drive = find_entry("", rest.substr(0, 2));
        rest.remove_prefix(2);
        if (drive) {
            base = *drive;
            if (!rest.empty() && rest.front() != '/') base += '/';
        } else if (rest.empty()) {
            return ".";
        }
    }
    if (base.empty() && !rest.empty() && rest.front() == '/') {
        base = "/";
        rest.remove_prefix(1);
    }
    return resolve_components(base, rest);
}

// Splits a path into drive, directory, name and extension as DOS's fnsplit does.
DosPathParts split_dos_path(std::string_view path) {
    DosPathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t last_separator = path.find_last_of("\\/");
    if (last_separator != std::string_view::npos) {
        parts.directory = std::string(path.substr(0, last_separator + 1));
        path.remove_prefix(last_separator + 1);
    }
    // "." and ".." name directories, not a file with an extension.
    if (path == "." || path == "..") {
        parts.directory += std::string(path);
        return parts;
    }
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) dot = path.size();
    parts.name = std::string(path.substr(0, dot));
    parts.extension = std::string(path.substr(dot));
    return parts;
}

bool is_path_separator(char c) {
    return c == '\\' || c == '/';
}

bool ends_with_separator(std::string_view path) {
    return !path.empty() && is_path_separator(path.back());
}

bool same_dos_path(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (is_path_separator(a[i]) && is_path_separator(b[i])) continue;
        if (dos_upper(a[i]) != dos_upper(b[i])) return false;
    }
    return true;
}
