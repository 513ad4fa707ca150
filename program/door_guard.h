// The door's outermost frame: the local screen, the keyboard and the caller's line are held for
// the whole run and given back once at its end, however the run ends.
#pragma once

#include <exception>
#include <string_view>

#include "door/door_exits.h"
#include "host/console.h"
#include "host/keyboard.h"
#include "host/serial_line.h"

void report_stop(std::string_view why);  // shows on the local screen only why the door stopped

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
