// The end of the program for a file the door cannot do without.
#include "door/door_exits.h"

#include <string>

#include "host/console.h"

// The one end for a file the door cannot do without: nothing goes to the caller, nothing is written
// back.
void end_on_unreadable_file(std::string_view file_name) {
    console_write("\nUnable to read ");
    console_write_glyphs(file_name);
    console_write("\n\n");
    throw FatalEnd{};
}
