// DOS paths mapped to the host's, each component found whatever its case on disk.
#include "host/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "host/dos_text.h"

namespace {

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
        if (!dos_equal(name, component)) continue;
        if (!best || name < *best) best = std::string(name);
    }
    closedir(listing);
    return best;
}

// The components of a path with "." dropped and ".." taken back as DOS takes it: at the
// root ".." stays there; below the current directory it climbs out of it.
std::vector<std::string_view> resolve_dots(std::string_view rest, bool rooted) {
    std::vector<std::string_view> components;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t slash = rest.find('/', at);
        if (slash == std::string_view::npos) slash = rest.size();
        std::string_view component = rest.substr(at, slash - at);
        at = slash + 1;
        if (component.empty() || component == ".") continue;
        if (component != "..") {
            components.push_back(component);
        } else if (!components.empty() && components.back() != "..") {
            components.pop_back();
        } else if (!rooted) {
            components.push_back(component);
        }
    }
    return components;
}

// A DOS path as the host spells its characters: it ends at its first NUL, as DOS's own strings
// do (a name read from a BBS file with a NUL in it, "..<NUL>", must not become a ".." once the
// system cuts it there), and each "\\" is a "/".
std::string host_spelling(std::string_view dos_path) {
    std::string path(dos_path.substr(0, dos_path.find('\0')));
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// True when the path begins with a drive letter and its colon.
bool names_drive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The components joined under a base, with a separator at the end when the path had one.
std::string joined(std::string base, const std::vector<std::string_view>& components,
                   bool trailing_separator) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) base += '/';
        base += components[i];
    }
    if (trailing_separator && !components.empty()) base += '/';
    return base;
}

// Looks up each component below a directory already found ("" for the current one).
std::string look_up_components(std::string base, const std::vector<std::string_view>& components,
                               bool trailing_separator) {
    // When the path exists as written, every component is its own exact entry and the
    // look-ups one by one would find the same: one look-up instead of one per component.
    std::string exact = joined(base, components, false);
    if (entry_exists(exact)) return trailing_separator ? exact + '/' : exact;
    std::string result = std::move(base);
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) result += '/';
        std::optional<std::string> found = find_entry(result, components[i]);
        result += found ? *found : std::string(components[i]);
    }
    if (trailing_separator && !components.empty()) result += '/';
    return result;
}

}  // namespace

// The host path of a DOS path, each existing component as the disk spells it; a bare drive
// without its link, or a relative path that comes back to where it began, is the current
// directory.
std::string host_path(std::string_view dos_path) {
    std::string path = host_spelling(dos_path);
    std::string_view rest = path;
    std::string base;  // the directory the components lie under, with its separator
    bool rooted = false;
    if (names_drive(path)) {
        // A board links "C:" in its exchange directory to that drive's root; without the
        // link the drive is dropped and the rest stands as it is. Under the link every
        // path, "C:FILES" too, begins at the drive's root, and ".." never climbs above it.
        std::optional<std::string> drive = find_entry("", rest.substr(0, 2));
        rest.remove_prefix(2);
        if (drive) {
            std::vector<std::string_view> components = resolve_dots(rest, true);
            if (components.empty()) return rest.empty() ? *drive : *drive + "/";
            return look_up_components(*drive + "/", components, rest.back() == '/');
        }
        if (rest.empty()) return ".";
    }
    if (!rest.empty() && rest.front() == '/') {
        base = "/";
        rooted = true;
    }
    std::vector<std::string_view> components = resolve_dots(rest, rooted);
    if (components.empty()) return rooted ? base : (rest.empty() ? std::string() : ".");
    return look_up_components(base, components, rest.back() == '/');
}

// What host_path gives when every component exists exactly as written (a drive through its
// link): no look-up at all. Empty for a path that names no component.
std::string written_host_path(std::string_view dos_path) {
    std::string path = host_spelling(dos_path);
    std::string_view rest = path;
    std::string base;
    if (names_drive(path)) {
        base = path.substr(0, 2) + "/";
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest.front() == '/') {
        base = "/";
    }
    std::vector<std::string_view> components = resolve_dots(rest, !base.empty());
    if (components.empty()) return std::string();
    return joined(std::move(base), components, rest.back() == '/');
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

std::size_t dos_name_at(std::string_view path) {
    std::size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    const std::size_t last_separator = path.find_last_of("\\/");
    if (last_separator != std::string_view::npos && last_separator >= at) at = last_separator + 1;
    const std::string_view name = path.substr(at);
    return name == "." || name == ".." ? path.size() : at;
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

// A path of a drive begins at the drive's root, as under its link ("C:FILES" is "C:\FILES"),
// and ".." never climbs above it.
std::string without_dot_components(std::string_view dos_path) {
    std::string path = host_spelling(dos_path);
    std::string_view rest = path;
    std::string result;
    bool rooted = !rest.empty() && rest.front() == '/';
    if (names_drive(path)) {
        result = path.substr(0, 2);
        rest.remove_prefix(2);
        rooted = true;
    }
    if (rooted) result += '\\';
    std::vector<std::string_view> components = resolve_dots(rest, rooted);
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) result += '\\';
        result += components[i];
    }
    if (!components.empty() && rest.back() == '/') result += '\\';
    return result;
}

namespace {

// True when resolving "." and ".." leaves the path as it is but for its kind of separators: no
// NUL, a drive followed by its root, no empty component and none beginning with a dot.
bool resolves_to_itself(std::string_view dos_path) {
    if (dos_path.find('\0') != std::string_view::npos) return false;
    std::size_t at = 0;
    if (names_drive(dos_path)) {
        if (dos_path.size() < 3 || !is_path_separator(dos_path[2])) return false;
        at = 3;
    } else if (!dos_path.empty() && is_path_separator(dos_path[0])) {
        at = 1;
    }
    for (bool component_start = true; at < dos_path.size(); ++at) {
        const char c = dos_path[at];
        if (component_start && (c == '.' || is_path_separator(c))) return false;
        component_start = is_path_separator(c);
    }
    return true;
}

}  // namespace

// The upload check compares every area with the upload's directory: paths without "." or ".."
// components are compared as they stand, without building their resolved copies.
bool same_dos_directory(std::string_view a, std::string_view b) {
    if (resolves_to_itself(a) && resolves_to_itself(b)) return same_dos_path(a, b);
    return same_dos_path(without_dot_components(a), without_dot_components(b));
}
