// The list rewrite: the upload's lines leave the area's files.bbs, the list
// as it was stays under files.bAK, and a complete list is under its name at every moment.
#include <optional>
#include <string>

#include "bbsfiles/file_areas.h"
#include "host/dos_text.h"
#include "host/file_locks.h"
#include "host/file_ops.h"
#include "host/file_removal.h"
#include "host/text_files.h"
#include "uploads/upload_verification.h"

namespace {

constexpr std::size_t replaced_chars = 2;  // "bs" of files.bbs

// The list's name with its last two characters replaced: files.bAK, files.bKK.
std::string sibling_name(const std::string& list_path, const char* ending) {
    std::size_t keep = list_path.size() >= replaced_chars ? list_path.size() - replaced_chars : 0;
    return list_path.substr(0, keep) + ending;
}

// A piece is the file's when it begins with its name; a name without an extension must be
// followed by a blank, a tab or the line's end, so the lines of longer names stay.
bool is_line_of(std::string_view piece, std::string_view file_name) {
    if (!dos_starts_with(piece, file_name)) return false;
    if (file_name.find('.') != std::string_view::npos) return true;
    if (piece.size() == file_name.size()) return true;
    char after = piece[file_name.size()];
    return after == ' ' || after == '\t' || after == '\n';
}

// The work name is only ever touched under the list's lock: it may be another door's.
bool give_up(const std::string& work_name, const std::string& list_path) {
    delete_file(work_name);
    show_local_problem("Unable to rewrite " + list_path + ": the list stays as it was");
    return false;
}

// Doors on other nodes rewrite the same lists: the lock on the list is held from the reading
// of the old list to the rename of the new one, so no door reads a list another is replacing,
// and the work name and the backup are one door's at a time.
bool lock_list(const std::string& list_path, FileLock& lock) {
    LockResult locked = lock_named_file(list_path, lock_patience_ms, lock);
    if (locked == LockResult::held) return true;
    if (locked == LockResult::busy) {
        show_local_problem("Unable to lock " + list_path +
                           ": another door holds it, the list stays as it was");
    } else if (open_text(list_path, "rt")) {
        show_local_problem("Unable to lock " + list_path + ": the list stays as it was");
    } else {
        show_local_problem("Unable to read " + list_path + ": the list stays as it was");
    }
    return false;
}

}  // namespace

// The new list is written whole and on disk under the work name before it replaces the
// list in one rename; the backup is a second name of the old list, made just before.
bool rewrite_file_list(const std::string& list_path, std::string_view file_name) {
    const std::string backup_name = sibling_name(list_path, "AK");
    const std::string work_name = sibling_name(list_path, "KK");
    FileLock lock;
    if (!lock_list(list_path, lock)) return false;
    std::optional<TextFile> list = open_text(list_path, "rt");
    if (!list) {
        show_local_problem("Unable to read " + list_path + ": the list stays as it was");
        return false;
    }
    std::optional<TextFile> work = open_text(work_name, "wt");
    if (!work) return give_up(work_name, list_path);
    std::string kept;
    while (std::optional<std::string> piece = read_text_piece(*list, list_piece_chars)) {
        if (is_line_of(*piece, file_name)) continue;
        kept += *piece;
        if (kept.size() >= 4096) {
            if (!write_text(*work, kept)) return give_up(work_name, list_path);
            kept.clear();
        }
    }
    if (!write_text(*work, kept) || !sync_file(work->file.get()))
        return give_up(work_name, list_path);
    work.reset();
    list.reset();
    if (!duplicate_file(list_path, backup_name)) return give_up(work_name, list_path);
    if (!rename_file(work_name, list_path)) return give_up(work_name, list_path);
    return true;
}
