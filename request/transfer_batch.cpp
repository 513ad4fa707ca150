#include "door/call_state.h"
#include "host/console.h"
#include "host/copy_batch.h"
#include "host/file_removal.h"
#include "request/file_request.h"

// A batch the search did not finish names files that were never granted in full (no flag
// tells the BBS to send them), so it is not run; every batch is deleted after its run.
void finish_transfer_batch() {
    console_clear();
    if (call.batch_incomplete == 1) {
        console_write("The file request was cut short: no file is copied\n");
    } else {
        run_copy_batch(transfer_batch_name);
    }
    if (!delete_file(transfer_batch_name)) console_write("Unable to delete dwdolbin.bat\n");
}
