// Deleting a file of the BBS by its DOS path.
#pragma once

#include <string_view>

// True when the file is gone, also when there was none
bool delete_file(std::string_view dos_path);
