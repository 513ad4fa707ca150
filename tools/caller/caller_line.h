// The caller's end of the door's line: a TCP port, a terminal device (a serial port or a
// pseudo-terminal) or a UNIX-domain socket, named as the caller types it.
#pragma once

#include <string>
#include <string_view>

// Connects to HOST:PORT ([HOST]:PORT for an IPv6 address), or opens the device or socket at a
// path (raw, 8 bits, no echo for a terminal); the descriptor, or -1 with fault saying why.
int connect_caller_line(std::string_view address, std::string& fault);

// Connects to the UNIX-domain stream socket at path (close-on-exec); the descriptor, or -1 with
// fault saying why.
int connect_unix(const std::string& path, std::string& fault);
