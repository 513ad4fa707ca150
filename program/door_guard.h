// The door's outermost frame: the node directory, the local screen, the keyboard and the
// caller's line are held for the whole run and given back once at its end, however the run ends.
#pragma once

#include <exception>
#include <string_view>

#include "door/door_exits.h"
#include "host/console.h"
#include "host/console_keyboard.h"
#include "host/file_locks.h"
#include "host/line_serial.h"

void report_stop(std::string_view why);  // shows on the local screen only why the door stopped

constexpr const char* node_guard_name = "fileward.lck";  // in the node directory while a door runs

// True with the node directory's guard held in node_lock for the run, or where the directory
// takes no guard; false, and the local screen says so, while another door runs there. Never
// waits.
bool hold_node_directory(FileLock& node_lock);

// Runs the door's body with the keyboard in raw mode and the terminal's wrap off; every exception,
// of any type, ends here, and the terminal and the line are restored. Always 0, the door's exit
// code.
template <typename Body>
int run_guarded(Body&& body) {
    ConsoleSession console;
    KeyboardSession keyboard;
    LineSession line;
    try {
        body();
    } catch (const FatalEnd&) {
        // Its message is already on the screen.
    } catch (const std::exception& error) {
        report_stop(error.what());
    } catch (...) {
        report_stop("an unexpected error");
    }
    return 0;
}
