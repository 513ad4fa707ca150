// The operator's socket: listened on, one operator at a time, given the screen so far and live.
#include "host/console_operator.h"

bool operator_path_usable(const std::string&) {
    return true;
}

bool console_listen_for_operator(const std::string&) {
    return false;
}

void console_show_nowhere() {}

void console_stop_listening() {}
