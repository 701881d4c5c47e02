// The user's Trash, as the freedesktop.org Trash standard lays it out,
// so that any desktop file manager can restore what the shell deleted.
//
// A trash directory holds files/ (the entries, under names of its own) and
// info/ (NAME.trashinfo for each: the original path, percent-encoded, and
// the deletion date). An entry goes to the home Trash ($XDG_DATA_HOME/Trash)
// when it lies on the same mount; otherwise to the Trash of its mount's top
// directory: $topdir/.Trash/$uid when $topdir/.Trash is a real directory
// with the sticky bit, else $topdir/.Trash-$uid (made with mode 0700; an
// existing one must be a real directory of ours). The .trashinfo file is
// made first, with O_EXCL, which reserves the name; then the entry is
// renamed into files/ (never over another). A directory's size is added to
// the trash's directorysizes cache. Nothing is copied: an entry no Trash on
// its own mount can take is not trashed, and the caller deletes it as
// before.
#pragma once
#include <string>

namespace host {

enum class TrashOutcome {
  kTrashed,  // the entry is in the Trash
  kNoTrash,  // no Trash could take it (errno may say why); nothing changed
};

// Moves the entry at `host_path` (a file, a directory with all it holds, or
// a link, which is not followed) into the user's Trash. HOME and
// XDG_DATA_HOME are read at each call.
TrashOutcome move_to_trash(const std::string& host_path);

// The trash directory an entry at `host_path` would go to ("" when none
// would take it), made if need be. For tests and for the message of a
// delete that went to the Trash.
std::string trash_directory_for(const std::string& host_path);

// RFC 2396 escaping of a path as .trashinfo's Path holds it ('/' kept).
std::string trash_path_escape(const std::string& path);

}  // namespace host
