// The first half of the file request: the caller's choice of transfer and the line of names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "request/transfer_protocol.h"

struct FileRequest {
    TransferProtocol protocol = TransferProtocol::batch;
    std::string line;  // as typed, at most 70 characters, one space after it when ended by Enter
    std::int32_t started = 0;  // seconds since 1970 when the request began; the log's date
};

// The caller's line of names as the editor ended it.
struct RequestLine {
    std::string line;  // as typed, with the space that Enter adds
    int typed = 0;     // characters typed and kept, the added space not counted
};

constexpr std::size_t request_line_chars = 70;  // the 70th character ends the line at once
constexpr int least_request_chars = 3;          // a shorter line requests nothing

// Withdraws the old transfer flags, asks for the protocol and reads the line; nothing when
// fewer than 3 characters were typed. Waits for the caller; leaves the call on the limits.
std::optional<FileRequest> begin_file_request();

// Reads the caller's line of names, echoing it; waits for the caller; leaves the call on the
// limits; begin_file_request reads the line through it.
RequestLine read_request_line(TransferProtocol protocol);

// True when the editor stores the key for the protocol: 33-127, and the space for a batch.
bool accepted_request_key(TransferProtocol protocol, std::uint16_t key);
