// The transfer batch run on the way out, its protocol's flag raised, and the batch deleted.
#include "request/transfer_batch.h"

#include "door/call_state.h"
#include "host/console.h"
#include "host/dos_copy_batch.h"
#include "host/file_removal.h"
#include "request/transfer_flags.h"
#include "request/transfer_protocol.h"

// Only a batch that this call's request wrote to its end is run. One that the search did not
// finish names files that were never granted (no flag tells the BBS to send them), and one
// that this call did not write is not this caller's. No batch outlives the call.
void finish_transfer_batch() {
    // The local screen is cleared for what the copies report.
    if (call.batch_whole == 1) {
        console_clear();
        // The flag tells the BBS to send what the download directory now holds: when no copy
        // was made there is nothing of this request to send.
        if (run_copy_batch(transfer_batch_name) > 0) {
            raise_transfer_flag(call.batch_single_file == 1 ? TransferProtocol::single_file
                                                            : TransferProtocol::batch);
        }
    } else if (call.batch_started == 1) {
        console_clear();
        console_write("The file request was cut short: no file is copied\n");
    }
    if (!delete_file(transfer_batch_name)) console_write("Unable to delete dwdolbin.bat\n");
}
