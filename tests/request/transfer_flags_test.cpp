#include "request/transfer_flags.h"

#include <gtest/gtest.h>

#include "door/call_state.h"

namespace {

// The switches FA<batch_bit+1> and X<set><single_bit+1> as parse_switches leaves them.
void name_flags(bool batch, std::int16_t batch_set, std::int16_t batch_bit, bool single,
                std::int16_t single_set, std::int16_t single_bit) {
    reset_call_state();
    call.batch_flag_named = batch ? 1 : 0;
    call.batch_flag_set = batch_set;
    call.batch_flag_bit = batch_bit;
    call.single_flag_named = single ? 1 : 0;
    call.single_flag_set = single_set;
    call.single_flag_bit = single_bit;
    call.flag_letter = batch || single ? 'A' : 0;
}

}  // namespace

TEST(TransferFlags, WithdrawBothBitsAndNoOther) {
    name_flags(true, 0, 0, true, 1, 7);
    call.batch_flags = 0xFF;
    call.single_flags = 0xFF;
    withdraw_transfer_flags();
    EXPECT_EQ(call.batch_flags, 0xFE);
    EXPECT_EQ(call.single_flags, 0x7F);
}

TEST(TransferFlags, RaiseOnlyTheChosenProtocolsBitAndKeepASetOne) {
    name_flags(true, 0, 2, true, 1, 3);
    call.batch_flags = 0x01;
    call.single_flags = 0x00;
    raise_transfer_flag(TransferProtocol::batch);
    EXPECT_EQ(call.batch_flags, 0x05);
    EXPECT_EQ(call.single_flags, 0x00);
    raise_transfer_flag(TransferProtocol::single_file);
    EXPECT_EQ(call.single_flags, 0x08);
    EXPECT_EQ(call.batch_flags, 0x05);
}

TEST(TransferFlags, LeaveTheBytesOfASwitchNotGivenAlone) {
    // Only F given: the single-file byte is no flag of this board's request.
    name_flags(true, 0, 0, false, 0, 0);
    call.batch_flags = 0x81;
    call.single_flags = 0x81;
    withdraw_transfer_flags();
    EXPECT_EQ(call.batch_flags, 0x80);
    EXPECT_EQ(call.single_flags, 0x81);
    raise_transfer_flag(TransferProtocol::single_file);
    EXPECT_EQ(call.single_flags, 0x81);
    name_flags(false, 0, 0, false, 0, 0);
    call.batch_flags = 0x01;
    withdraw_transfer_flags();
    EXPECT_EQ(call.batch_flags, 0x01);
}

TEST(TransferFlags, KeepBothCopiesOfASharedSetTheSame) {
    // FA1 XA2: one byte of the record, written back twice, single-file copy last.
    name_flags(true, 0, 0, true, 0, 1);
    call.batch_flags = 0x83;
    call.single_flags = 0x83;
    withdraw_transfer_flags();
    EXPECT_EQ(call.batch_flags, 0x80);
    EXPECT_EQ(call.single_flags, 0x80);
    raise_transfer_flag(TransferProtocol::batch);
    EXPECT_EQ(call.batch_flags, 0x81);
    EXPECT_EQ(call.single_flags, 0x81) << "the byte written last must hold the batch flag";
}
