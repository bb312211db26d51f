// The freedesktop.org trash: deleted files and folders are kept where the user's file manager
// can restore them.
#pragma once

#include <string>

namespace platform {

// Moves a file or folder (a file-system path; a link is trashed, not what it names) into the
// trash: the user's own ($XDG_DATA_HOME/Trash) when it lies on the same file system; otherwise
// the trash at the top of the file's own file system (".Trash/<uid>" when the administrator
// made ".Trash" sticky, else ".Trash-<uid>"); when neither can take it, a copy goes into the
// user's trash and the original is deleted. False, with errno set, only when nothing could
// trash it; the file is then untouched, or half deleted when the copy's deletion failed.
bool MoveToTrash(const std::string& _os_path);

// Puts an absolute path into a trash folder (holding "files" and "info", made when missing)
// by renaming it there, or with _by_copy by copying it there and deleting the original.
// _top_folder is the folder the recorded path is relative to; empty records it whole.
bool PutInTrash(const std::string& _trash_folder, const std::string& _absolute_path,
                const std::string& _top_folder, bool _by_copy);

// The user's own trash folder.
std::string HomeTrashFolder();

}  // namespace platform
