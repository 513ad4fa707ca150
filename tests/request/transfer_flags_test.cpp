#include "request/transfer_flags.h"

#include <gtest/gtest.h>

#include "door/call_state.h"
#include "request/transfer_protocol.h"

namespace {

// Two flag bytes, as the batch copy and the single-file copy hold them.
struct FlagBytes {
    std::uint8_t batch = 0;
    std::uint8_t single = 0;
    bool operator==(const FlagBytes&) const = default;
};

void PrintTo(const FlagBytes& bytes, std::ostream* out) {
    *out << std::hex << "{batch 0x" << int{bytes.batch} << ", single 0x" << int{bytes.single}
         << "}";
}

struct FlagCase {
    const char* name;
    std::int16_t batch_set, batch_bit;    // as parse_switches leaves them: 0, 0 without F
    std::int16_t single_set, single_bit;  // 0, 0 without X
    char flag_letter;                     // 0 when neither switch was given
    FlagBytes read;                       // as EXITINFO.BBS gave them
    TransferProtocol chosen;
    FlagBytes withdrawn;  // after entry
    FlagBytes raised;     // after the chosen protocol's flag is raised
};

const FlagCase flag_cases[] = {
    // FA1 XB8: each switch's bit goes at entry, no other; the chosen one comes back.
    {"both switches",
     0,
     0,
     1,
     7,
     'A',
     {0xFF, 0xFF},
     TransferProtocol::batch,
     {0xFE, 0x7F},
     {0xFF, 0x7F}},
    {"a bit already set stays set",
     0,
     2,
     1,
     3,
     'A',
     {0x05, 0x08},
     TransferProtocol::single_file,
     {0x01, 0x00},
     {0x01, 0x08}},
    // FB3 only: the single-file flag is flag 1 of set A, withdrawn and raised like any other.
    {"only F",
     1,
     2,
     0,
     0,
     'B',
     {0xFF, 0x81},
     TransferProtocol::single_file,
     {0xFB, 0x80},
     {0xFB, 0x81}},
    // XC2 only: the batch flag is flag 1 of set A.
    {"only X", 0, 0, 2, 1, 'C', {0x03, 0x02}, TransferProtocol::batch, {0x02, 0x00}, {0x03, 0x00}},
    // Neither switch: nothing is withdrawn; both flags are flag 1 of set A, one byte.
    {"neither",
     0,
     0,
     0,
     0,
     0,
     {0x80, 0x80},
     TransferProtocol::single_file,
     {0x80, 0x80},
     {0x81, 0x81}},
    // FA1 XA2: one byte of the record, written back twice, single-file copy last.
    {"both on one set",
     0,
     0,
     0,
     1,
     'A',
     {0x83, 0x83},
     TransferProtocol::batch,
     {0x80, 0x80},
     {0x81, 0x81}},
};

}  // namespace

TEST(TransferFlags, WithdrawAtEntryAndRaiseTheChosenProtocolsFlag) {
    for (const FlagCase& c : flag_cases) {
        SCOPED_TRACE(c.name);
        reset_call_state();
        call.batch_flag_set = c.batch_set;
        call.batch_flag_bit = c.batch_bit;
        call.single_flag_set = c.single_set;
        call.single_flag_bit = c.single_bit;
        call.flag_letter = c.flag_letter;
        call.batch_flags = c.read.batch;
        call.single_flags = c.read.single;
        withdraw_transfer_flags();
        EXPECT_EQ((FlagBytes{call.batch_flags, call.single_flags}), c.withdrawn);
        raise_transfer_flag(c.chosen);
        EXPECT_EQ((FlagBytes{call.batch_flags, call.single_flags}), c.raised);
    }
}
