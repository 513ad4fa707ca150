// Kept copies of small files the door reads over and over (FILES.RA).
#include "host/file_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "host/dos_paths.h"
#include "host/file_blocks.h"
#include "host/file_ordinary.h"
#include "host/file_status.h"

namespace {

struct Snapshot {
    FileIdentity identity;
    std::size_t max_bytes = 0;
    std::shared_ptr<const SnapshotBytes> bytes;
};

// Kept files by host path; a handful at most in one run.
std::map<std::string, Snapshot>& snapshots() {
    static std::map<std::string, Snapshot> kept;
    return kept;
}

}  // namespace

// Serves the kept bytes while the file's identity is unchanged; otherwise reads the file
// again through the ordinary open, and keeps the copy only when its stamps are old enough
// to show any later change.
std::shared_ptr<const SnapshotBytes> file_snapshot(std::string_view dos_path, std::size_t max_bytes,
                                                   bool recheck) {
    // Keyed by the DOS path as given, so that serving a fresh copy costs no look-up at all.
    const std::string key(dos_path);
    auto kept = snapshots().find(key);
    if (!recheck && kept != snapshots().end() && kept->second.max_bytes == max_bytes) {
        return kept->second.bytes;
    }
    std::string path = host_path(dos_path);
    std::optional<FileIdentity> now = identity_at(path, S_IFREG);
    if (now && kept != snapshots().end() && kept->second.max_bytes == max_bytes &&
        same_identity(kept->second.identity, *now)) {
        return kept->second.bytes;
    }
    if (kept != snapshots().end()) snapshots().erase(kept);

    timespec read_started = status_now();
    OrdinaryFile opened = open_ordinary_file(dos_path, O_RDONLY);
    if (opened.fd < 0) return nullptr;
    const FileIdentity identity = opened.identity;
    const BlockFile file(BlockSource{opened.fd, identity.size});
    auto bytes = std::make_shared<SnapshotBytes>(max_bytes);
    bytes->resize(read_block_at(file.source(), 0, *bytes));
    // A file replaced between the look-up and the open is read but not kept.
    if (now && copy_may_be_kept(*now, identity, read_started)) {
        snapshots()[key] = Snapshot{identity, max_bytes, bytes};
    }
    return bytes;
}

void forget_file_snapshots() {
    snapshots().clear();
}
