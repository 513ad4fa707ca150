// The transfer flags' bits changed in the caller's flag bytes, both copies of a shared set alike.
#include "request/transfer_flags.h"

#include <cstdint>

#include "door/call_state.h"

namespace {

// Sets or clears one bit of a flag byte.
void change_bit(std::uint8_t& flags, std::int16_t bit, bool set) {
    auto mask = static_cast<std::uint8_t>(1u << bit);
    flags = static_cast<std::uint8_t>(set ? (flags | mask) : (flags & ~mask));
}

// Where both flags lie in the same set (both switches on one set, or a switch not given, whose
// flag is set A's), the two bytes are one byte of the caller's record: a change to one is a
// change to both, or the write-back of the second would undo the first.
bool flags_share_a_set() {
    return call.batch_flag_set == call.single_flag_set;
}

// Changes the bit of the protocol's flag, in both copies of a shared set.
void change_protocol_bit(TransferProtocol protocol, bool set) {
    const bool single = protocol == TransferProtocol::single_file;
    const std::int16_t bit = single ? call.single_flag_bit : call.batch_flag_bit;
    change_bit(single ? call.single_flags : call.batch_flags, bit, set);
    if (flags_share_a_set()) change_bit(single ? call.batch_flags : call.single_flags, bit, set);
}

}  // namespace

// Both flags go, whichever transfer the caller will choose; without a flag switch the caller's
// flags are left as the BBS set them.
void withdraw_transfer_flags() {
    if (call.flag_letter == 0) return;
    change_protocol_bit(TransferProtocol::batch, false);
    change_protocol_bit(TransferProtocol::single_file, false);
}

// The BBS starts the chosen transfer when it finds this bit set; a bit already set stays set.
void raise_transfer_flag(TransferProtocol protocol) {
    change_protocol_bit(protocol, true);
}
