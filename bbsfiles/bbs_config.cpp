// CONFIG.RA read in one piece from its start: the fields at their offsets, the strings as long
// as their length bytes and the file allow.
#include "bbsfiles/bbs_config.h"

#include <array>
#include <span>
#include <string>

#include "bbsfiles/pstring.h"
#include "door/call_state.h"
#include "door/door_exits.h"
#include "host/console.h"
#include "host/dos_paths.h"
#include "host/file_binary.h"

namespace {

constexpr std::size_t sys_path_at = 995;
constexpr std::size_t sysop_name_at = 1374;
constexpr std::size_t log_path_at = 1410;
constexpr std::size_t idle_timeout_at = 1479;
constexpr std::size_t log_style_at = 1547;
// Each string's field runs to the next field the door reads.
constexpr std::size_t sys_path_bytes = sysop_name_at - sys_path_at;
constexpr std::size_t sysop_name_bytes = log_path_at - sysop_name_at;
constexpr std::size_t log_path_bytes = idle_timeout_at - log_path_at;
// One read takes every field.
constexpr std::size_t read_bytes = config_ra_least_bytes;

static_assert(sys_path_at < sysop_name_at && sysop_name_at < log_path_at &&
              log_path_at < idle_timeout_at);
static_assert(log_style_at < read_bytes);

}  // namespace

// A CONFIG.RA too short for its fields is no configuration the door can run on.
void read_config() {
    FileHandle file = open_binary("CONFIG.RA", "rb");
    std::array<std::uint8_t, read_bytes> bytes{};
    const std::size_t held = file ? read_at(file.get(), 0, bytes) : 0;
    if (held < config_ra_least_bytes) end_on_unreadable_file("CONFIG.RA");
    // A string whose length byte counts past its field is as long as the field lets it be.
    const std::span<const std::uint8_t> read = std::span(bytes).first(held);
    call.idle_timeout = static_cast<std::int16_t>(read_u16le(read, idle_timeout_at));
    call.sys_path = std::string(pstring_in(read, sys_path_at, sys_path_bytes));
    if (!ends_with_separator(call.sys_path)) call.sys_path += '\\';
    call.log_path = std::string(pstring_in(read, log_path_at, log_path_bytes));
    call.log_style = read[log_style_at] == 1 ? 1 : 0;
    call.sysop_name = std::string(pstring_in(read, sysop_name_at, sysop_name_bytes));
}
