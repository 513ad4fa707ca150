// The caller's transfer flags: the bits of the F and X switches in the caller's flag bytes,
// which the exit path writes back into EXITINFO.BBS for the BBS to act on.
#pragma once

#include "request/request_entry.h"

void withdraw_transfer_flags();  // clears the bits of the switches given; no other bit
void raise_transfer_flag(
    TransferProtocol protocol);  // sets the bit of the protocol's switch, when given
