// The caller's choice of transfer, which decides how many files a request takes, under what
// name they are copied and which of the caller's flags tells the BBS to send them.
#pragma once

enum class TransferProtocol {
    single_file,  // key "1": one file, copied under the name DOLBIN.DWL; the X switch's flag
    batch,        // key "2": up to ten files under their own names; the F switch's flag
};
