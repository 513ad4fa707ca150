// The upload in hand: the parts of the path that the checks and the logs use.
#include "uploads/upload_in_hand.h"

#include "door/call_state.h"
#include "host/dos_paths.h"

// Drive and directory as the path spells them, the directory with its final separator.
void take_upload() {
    DosPathParts parts = split_dos_path(call.upload_path);
    call.upload_dir = parts.drive + parts.directory;
    call.upload_name = parts.name;
    call.upload_ext = parts.extension;
}
