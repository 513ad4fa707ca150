// Deleting a file of the board by its DOS path.
#include "host/file_removal.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dos_paths.h"

// A file that was not there is as gone as one deleted.
bool delete_file(std::string_view dos_path) {
    std::string path = host_path(dos_path);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
