// LASTCALL.BBS: the BBS appends a record per call; only the last one, found from the end of
// the file, says who called last and at what speed.
#include "bbsfiles/last_caller.h"

#include <array>
#include <span>
#include <string>

#include "bbsfiles/pstring.h"
#include "door/call_state.h"
#include "host/file_binary.h"

namespace {

constexpr std::int64_t name_from_end_bytes = 80;  // the last caller's name, a PString
// The last call's speed in bits per second, 0 local.
constexpr std::int64_t speed_from_end_bytes = 61;
// The speed's place among the bytes read from the name on; the name's field ends there.
constexpr std::size_t speed_in_read_at =
    static_cast<std::size_t>(name_from_end_bytes - speed_from_end_bytes);
constexpr std::size_t name_bytes = speed_in_read_at;

}  // namespace

// A file shorter than the two fields has no last record: it counts as one that cannot be read.
int read_last_caller() {
    FileHandle file = open_binary("LASTCALL.BBS", "rb+");
    if (!file) return 0;
    const std::int64_t size = file_size(file.get());
    if (size < name_from_end_bytes) return 0;
    // One read of the name's field and the speed behind it.
    std::array<std::uint8_t, speed_in_read_at + 2> bytes{};
    const std::size_t held = read_at(file.get(), size - name_from_end_bytes, bytes);
    if (held < bytes.size()) return 0;
    call.last_caller_name = std::string(pstring_in(bytes, 0, name_bytes));
    call.baud = read_u16le(bytes, speed_in_read_at);
    return 1;
}
