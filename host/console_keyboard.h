// The local keyboard: standard input, or the operator's connection, read byte by byte, escape
// sequences turned into extended keys (0, then a scan code), the terminal's Backspace (127) the
// PC's (8).
#pragma once

constexpr int scan_code_f1 = 59;
constexpr int scan_code_f2 = 60;
constexpr int scan_code_f3 = 61;

void keyboard_open();  // raw input mode when the keys come from a terminal on standard input
// Drops keys typed and not read, puts the terminal's mode back; safe to call more than once
void keyboard_close();
bool local_key_waiting();  // true when a key is waiting; waits at most 50 ms after a lone ESC
// The next key code; 0 announces an extended key whose scan code comes next; 0 when none
int read_local_key();
int keyboard_poll_fd();  // the descriptor to wait on, or -1 once its input has ended
// True when a key or a byte of one is already read from the keyboard; never waits
bool local_key_read_ahead();
// From now on the keys come from fd (standard input, the operator's connection), or from nowhere
// with -1; keys read and not yet taken are dropped. Standard input until told otherwise
void keyboard_read_from(int fd);

// Opens the keyboard for a scope and puts the terminal's mode back at its end.
struct KeyboardSession {
    KeyboardSession() { keyboard_open(); }
    ~KeyboardSession() { keyboard_close(); }
    KeyboardSession(const KeyboardSession&) = delete;
    KeyboardSession& operator=(const KeyboardSession&) = delete;
};
