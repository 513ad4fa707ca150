// Why the door stopped, when a run ends on an error, and the guard that keeps a second door out
// of a node directory.
#include "program/door_guard.h"

#include "host/console.h"

// The reason may quote a path or a name from a file or the caller, so it is shown as glyphs only.
void report_stop(std::string_view why) {
    console_write("\nFILEWARDEN stopped: ");
    console_write_glyphs(why);
    console_write("\n");
}

// One door at a time in a node directory: a second one would write its own copy of the
// caller's counters back over the first one's. The guard is a file of the door's own, locked
// for the whole run and removed at its end: the BBS may hold locks of its own on EXITINFO.BBS
// while its door runs (DOS share modes reach the host as such locks), and those are none of
// the door's business. Where the directory takes no guard, the door goes on to its own end.
bool hold_node_directory(FileLock& node_lock) {
    if (lock_guard_file(node_guard_name, node_lock) != LockResult::busy) return true;
    console_write("\nAnother FILEWARDEN is running in this node directory\n");
    return false;
}
