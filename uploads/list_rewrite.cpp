// The list rewrite: the lines of a refused file leave the area's files.bbs, the list
// as it was stays under files.bAK, and a complete list is under its name at every moment.
#include "uploads/list_rewrite.h"

#include <optional>
#include <string>

#include "bbsfiles/file_areas.h"
#include "host/dos_paths.h"
#include "host/dos_text.h"
#include "host/file_ops.h"
#include "host/file_removal.h"
#include "host/file_text.h"
#include "uploads/upload_texts.h"

namespace {

constexpr std::size_t replaced_chars = 2;            // "bs" of files.bbs
constexpr std::size_t written_chars_at_once = 4096;  // the new list goes out in writes of this size

// The list's name with its last two characters replaced: files.bAK, files.bKK.
std::string sibling_name(const std::string& list_path, const char* ending) {
    std::size_t keep = list_path.size() >= replaced_chars ? list_path.size() - replaced_chars : 0;
    return list_path.substr(0, keep) + ending;
}

// The work name is only ever touched under the list's lock: it may be another door's.
bool give_up(ListRewrite& rewrite, const ListedFile& file) {
    give_up_list_rewrite(rewrite);
    show_kept("Unable to rewrite " + rewrite.list_path + ": ", file);
    return false;
}

// Doors on other nodes rewrite the same lists: the lock on the list is held from the reading
// of the old list to the rename of the new one, so no door reads a list another is replacing,
// and the work name and the backup are one door's at a time.
bool lock_list(const std::string& list_path, const ListedFile& file, FileLock& lock) {
    LockResult locked = lock_named_file(list_path, lock_patience_ms, lock);
    if (locked == LockResult::held) return true;
    if (locked == LockResult::busy) {
        show_kept("Unable to lock " + list_path + ": another door holds it, ", file);
    } else if (open_text(list_path, "rt")) {
        show_kept("Unable to lock " + list_path + ": ", file);
    } else {
        show_kept("Unable to read " + list_path + ": ", file);
    }
    return false;
}

}  // namespace

// The operator learns what went wrong (the text up to its separator), that the list and the
// file stay, and that the caller keeps the credit.
void show_kept(const std::string& problem, const ListedFile& file) {
    show_local_problem(problem + "the list stays as it was, " + file.name +
                       " stays and still counts");
}

// A name in another case is the file's only when the directory's lookup of that spelling
// takes the file: beside a case twin, each line goes with the twin it names.
bool is_line_of(std::string_view piece, const ListedFile& file) {
    if (!dos_starts_with(piece, file.name)) return false;
    if (piece.size() > file.name.size()) {
        char after = piece[file.name.size()];
        if (after != ' ' && after != '\t' && after != '\n') return false;
    }
    std::string_view spelled = piece.substr(0, file.name.size());
    if (spelled == file.name || file.dir.empty()) return true;
    return host_path(file.dir + std::string(spelled)) == host_path(file.dir + file.name);
}

// The new list is written whole and on disk under the work name; the backup is a second name
// of the old list, made before anything else changes.
bool prepare_list_rewrite(const std::string& list_path, const ListedFile& file,
                          ListRewrite& rewrite) {
    rewrite.list_path = list_path;
    rewrite.work_name = sibling_name(list_path, "KK");
    if (!lock_list(list_path, file, rewrite.lock)) return false;
    std::optional<TextFile> list = open_text(list_path, "rt");
    if (!list) {
        rewrite.lock.reset();
        show_kept("Unable to read " + list_path + ": ", file);
        return false;
    }
    std::optional<TextFile> work = open_text(rewrite.work_name, "wt");
    if (!work) return give_up(rewrite, file);
    std::string kept;
    while (std::optional<std::string> piece = read_text_piece(*list, list_piece_chars)) {
        if (is_line_of(*piece, file)) continue;
        kept += *piece;
        if (kept.size() >= written_chars_at_once) {
            if (!write_text(*work, kept)) return give_up(rewrite, file);
            kept.clear();
        }
    }
    if (!write_text(*work, kept) || !sync_file(work->file.get())) return give_up(rewrite, file);
    work.reset();
    list.reset();
    if (!duplicate_file(list_path, sibling_name(list_path, "AK"))) return give_up(rewrite, file);
    return true;
}

// One rename: other doors find the old list or the new one under the name, never neither.
bool put_list_in_place(ListRewrite& rewrite) {
    if (!rename_file(rewrite.work_name, rewrite.list_path)) {
        give_up_list_rewrite(rewrite);
        return false;
    }
    rewrite.lock.reset();
    return true;
}

// The work name is removed while the lock is still held: it may be another door's next.
void give_up_list_rewrite(ListRewrite& rewrite) {
    delete_file(rewrite.work_name);
    rewrite.lock.reset();
}
