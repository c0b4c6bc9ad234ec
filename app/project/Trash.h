// Moving a file or directory into the desktop's trash (the freedesktop trash: a "files"
// directory with the trashed items and an "info" directory with one ".trashinfo" record per
// item), so that a deletion the user regrets can be undone from the file manager.
//
//     const Project::TTrashOutcome t = Project::MoveToTrash(calcDir);
//     if (t.Moved) log("... перемещен в корзину");          // t.TrashedPath: where it went
//     else if (ask("Корзина недоступна. Удалить безвозвратно?") == Yes) remove_all(calcDir);
//
// The user's trash is $XDG_DATA_HOME/Trash ($HOME/.local/share/Trash when the variable is unset
// or not absolute); it and its "files" and "info" directories are made with mode 0700 when
// missing. An item on another file system goes to that volume's own trash, "$topdir/.Trash-<uid>"
// at the top of its mount, made the same way (a trash owned by another user or reached through a
// link is not used). The item is renamed into the trash, never copied: where no rename can reach
// a trash, nothing is moved and the caller asks whether to delete for good.
//
// The move is written here rather than taken from the widget library: its trash call reports
// success on a system without "~/.local/share" while it has put the files into "./files" of the
// working directory, and it says nothing about where an item went. Here the trashed path is
// built from the trash directory itself, so a move that is reported is a move into a trash.
//
// Standard library and POSIX only. Paths are UTF-8 (bytes as the file system has them).
#pragma once

#include <string>

namespace Project {

struct TTrashOutcome {
    bool Moved = false;      // the item is in a trash, with its record
    std::string TrashedPath; // Moved: absolute path of the item inside the trash's "files"
    std::string Error;       // not Moved: why (the system's reason), for the log
};

// Moves path (a final symbolic link is moved as the link) into the trash. Never throws.
TTrashOutcome MoveToTrash(const std::string& path);

// The user's trash directory: $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
std::string HomeTrashDir();

// The value of a record's "Path=" key: the path with every byte other than letters, digits,
// "-", "_", ".", "~" and "/" written as %XX (upper-case hex).
std::string TrashInfoPathValue(const std::string& path);

} // namespace Project
