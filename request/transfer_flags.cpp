#include "request/transfer_flags.h"

#include <cstdint>

#include "door/call_state.h"

namespace {

// Sets or clears one bit of a flag byte.
void change_bit(std::uint8_t& flags, std::int16_t bit, bool set) {
    auto mask = static_cast<std::uint8_t>(1u << bit);
    flags = static_cast<std::uint8_t>(set ? (flags | mask) : (flags & ~mask));
}

// Where F and X name the same flag set, the two bytes are one byte of the caller's record:
// a change to one is a change to both, or the write-back of the second would undo the first.
bool switches_share_a_set() {
    return call.batch_flag_named == 1 && call.single_flag_named == 1 &&
           call.batch_flag_set == call.single_flag_set;
}

// Changes the batch switch's bit, in both copies of a shared set.
void change_batch_bit(bool set) {
    if (call.batch_flag_named != 1) return;
    change_bit(call.batch_flags, call.batch_flag_bit, set);
    if (switches_share_a_set()) change_bit(call.single_flags, call.batch_flag_bit, set);
}

// Changes the single-file switch's bit, in both copies of a shared set.
void change_single_bit(bool set) {
    if (call.single_flag_named != 1) return;
    change_bit(call.single_flags, call.single_flag_bit, set);
    if (switches_share_a_set()) change_bit(call.batch_flags, call.single_flag_bit, set);
}

}  // namespace

// Both flags go, whichever transfer the caller will choose; a set no switch named is left alone.
void withdraw_transfer_flags() {
    change_batch_bit(false);
    change_single_bit(false);
}

// The BBS starts the chosen transfer when it finds this bit set; a bit already set stays set.
void raise_transfer_flag(TransferProtocol protocol) {
    if (protocol == TransferProtocol::single_file) {
        change_single_bit(true);
    } else {
        change_batch_bit(true);
    }
}
