// The caller's line: a terminal device, a pseudo-terminal or a UNIX-domain socket, found through
// the entry COM<port+1> of the current directory, or the BBS's own descriptors (standard input
// and output, or one it left open), with the coding the caller's side needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Opens and sets up the line; false when it cannot; never waits
bool line_open(int port, std::int32_t baud);
// Sends what the line still holds (waiting a second at most), restores the descriptors' modes and
// flags and closes what the door opened itself; nothing when not open
void line_close();
bool line_is_open();  // true between a successful line_open and line_close
bool line_carrier();  // true while the caller is there; once gone, stays gone; never waits
// How many bytes from the front the line took, 0 when it would block or is gone (a write that
// fails otherwise loses the carrier); never waits. A coded line takes a chunk whole and keeps
// what of it the line did not take yet, taking nothing more until that has gone.
std::size_t line_send(std::string_view bytes);
// True while bytes a coded line took wait for it to take them; each line_send, of no bytes too,
// sends what the line takes of them first
bool line_output_pending();
// Sleeps until the line can take more, hangs up, a signal, or max_millis
void line_wait_writable(int max_millis);
// True when a received byte is waiting; never waits; what waits on the line is read in one go and
// handed out byte by byte
bool line_byte_waiting();
int line_receive_byte();  // the next received byte, or -1 when none; never waits
int line_poll_fd();       // the descriptor to wait on, or -1 when not open or the caller has gone
// The descriptor the door sends on when it is another than line_poll_fd's (standard output), for
// a wait to notice its far end going; -1 when there is none or the caller has gone
int line_hangup_poll_fd();
void line_give_up();  // the caller counts as gone from now on, as on a lost carrier

// True when a received byte is already read ahead; never makes a system call
bool line_byte_held();
// True when the caller's hang-up wakes a poll of line_poll_fd (not a modem's DCD)
bool line_hangup_wakes_poll();

// Owns the caller's line for a scope: whatever line_open opened in it is closed once, at its end.
struct LineSession {
    LineSession() = default;
    ~LineSession() { line_close(); }
    LineSession(const LineSession&) = delete;
    LineSession& operator=(const LineSession&) = delete;
};

// The caller's line on the door's standard input (what the caller sends) and standard output
// (what the door sends): a terminal is put in raw mode, as the COM entry's is, without its speed
// or modem lines; false when they cannot serve as a line
bool line_open_stdio();
// The caller's line on a descriptor the BBS left open (a connected socket or a terminal); it is
// not closed before the door's end; false when it cannot serve as a line
bool line_open_fd(int fd);
// The caller's line on two descriptors the BBS left open, what the caller sends on in and what
// the door sends on out (the same for one), each a terminal, a socket or a pipe; neither is
// closed before the door's end; false when they cannot serve as a line
bool line_open_descriptors(int in, int out);
bool line_fd_is_line(int fd);  // true when fd is open and a socket or a terminal; looks only
// How the bytes are coded on the line from the next line_open on: telnet (its commands taken out
// of what comes, 255 doubled in what goes, character mode asked for at the start), and a caller's
// UTF-8 terminal (code page 437 sent as UTF-8, the caller's 127 the key 8)
void line_set_coding(bool telnet, bool caller_utf8);
