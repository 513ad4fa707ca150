// DOS paths on a POSIX file system. The door keeps DOS strings everywhere and
// turns one into a host path only where a file is opened, searched, renamed,
// deleted or run.
#pragma once

#include <string>
#include <string_view>

// The host path of a DOS path: backslashes become "/", a drive letter is taken
// through the current directory's entry of that name ("C:" or "c:") or dropped,
// "." and ".." are resolved as DOS does (never above a drive's or a path's root),
// and each component is found without regard to case (a missing one stays as written).
std::string host_path(std::string_view dos_path);
// The host path host_path gives when every component exists exactly as written, "C:" through
// its link, found with no look-up: an open that succeeds on it has the file host_path names.
// Empty when the path names no component.
std::string written_host_path(std::string_view dos_path);

struct DosPathParts {
    std::string drive;      // "C:" or empty
    std::string directory;  // up to and including the last separator, or empty
    std::string name;       // the file name without its extension
    std::string extension;  // from the dot on (".ZIP"), or empty
};

DosPathParts split_dos_path(std::string_view path);  // splits as DOS does; "/" counts like "\"
// Where the name and extension that split_dos_path gives begin: the drive and directory are all
// that comes before
std::size_t dos_name_at(std::string_view path);
bool is_path_separator(char c);                   // true for "\" and "/"
bool ends_with_separator(std::string_view path);  // true when the last character is "\" or "/"
// Equal without regard to case, "/" equal to "\"
bool same_dos_path(std::string_view a, std::string_view b);
// The path with "." and ".." resolved as host_path resolves them, no component looked up: its
// drive and a leading and a final separator kept, the separators between components "\".
std::string without_dot_components(std::string_view dos_path);
// The same path once "." and ".." are resolved
bool same_dos_directory(std::string_view a, std::string_view b);
