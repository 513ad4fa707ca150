// A file list losing the lines of one file: the new list written whole beside the old one
// under the list's lock, then put in its place in one rename, or given up.
#pragma once

#include <string>
#include <string_view>

#include "host/file_locks.h"

// The file whose lines leave a list: its name as its directory holds it, and that directory
// (empty when the file is not there), where a line naming it in another case is looked up.
struct ListedFile {
    std::string name;
    std::string dir;
};

// A rewrite under way: the list's lock held, the new list on disk under the work name.
struct ListRewrite {
    std::string list_path;
    std::string work_name;  // files.bKK
    FileLock lock;
};

// One line on the local screen: the problem (up to its separator, as "Unable to read X: "), then
// that the list and the file stay and the file still counts for the caller.
void show_kept(const std::string& problem, const ListedFile& file);

// True when a piece of a list is a line of the file: it begins with the file's name (any case)
// followed by a blank, a tab or the line's end, and that name looks up to the file.
bool is_line_of(std::string_view piece, const ListedFile& file);

// Writes the list without the file's lines under files.bKK and makes files.bAK a second name of
// the list as it is, under the list's lock (waits up to 5 s for another node's door); false, with
// the list untouched and a line on the local screen saying the file stays, when it cannot.
bool prepare_list_rewrite(const std::string& list_path, const ListedFile& file,
                          ListRewrite& rewrite);

// Renames the new list over the list and releases the lock; false when the list stays as it
// was (the work name removed).
bool put_list_in_place(ListRewrite& rewrite);

void give_up_list_rewrite(ListRewrite& rewrite);  // the work name removed, the list as it was
