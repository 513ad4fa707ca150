// The caller's transfer flags: the bits of the F and X switches in the caller's flag bytes
// (flag 1 of set A for a switch not given), which the exit path writes back into EXITINFO.BBS
// for the BBS to act on.
#pragma once

#include "request/transfer_protocol.h"

void withdraw_transfer_flags();  // clears both protocols' bits when a flag switch was given
void raise_transfer_flag(TransferProtocol protocol);  // sets the bit of the protocol's flag
