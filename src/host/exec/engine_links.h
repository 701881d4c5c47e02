// Files the DOS engine reaches through links of ours. The engine makes its
// own 8.3 names for long host names, which need not be ours, so a file
// whose own name is one of our aliases (MEETIN~1.TXT for "Meeting
// notes.txt") is handed to the program as a link under our alias, in a
// directory of links for that file's host directory, mounted as a drive of
// its own.
//
// After the run, settle_links() brings what the program did through those
// names into the real directory, so nothing it wrote is lost:
//   - a write in place went through the link, and the link is removed;
//   - a save that deleted the file and made it anew left a new file under
//     the link's name: it replaces the long-named file (whose mode it
//     keeps), so the user's file keeps its name;
//   - a rename of the link renames the real file (when the new name is free
//     there);
//   - a new file or directory beside the link is moved into the real
//     directory (when its name is free there).
// What cannot be brought over is left where it is, and named in a note; a
// file the program deleted through its link is kept, and named. The
// directory of links goes when nothing of the program's is left in it.
#pragma once
#include <string>
#include <vector>

namespace host {

struct LinkDirectory {
  std::string path;  // the directory of links (in the scratch directory)
  std::string real;  // the host directory the linked files are in
  struct Link {
    std::string name;    // as the program sees it (our alias)
    std::string target;  // the host file
  };
  std::vector<Link> links;
};

// Settles `dir` after the engine has ended; the notes for the user name
// what was kept and where (`program` is the program's DOS name, for them).
std::vector<std::string> settle_links(const LinkDirectory& dir, const std::string& program);

// The entries of the directory `dir` not named in `ours` (case as given):
// what the program left in scratch space of ours.
std::vector<std::string> entries_besides(const std::string& dir, const std::vector<std::string>& ours);

// Moves the file or directory `from` to `to` (another file system
// included: copied beside `to` under a hidden scratch name, then renamed
// into place). With `replace` an existing file at `to` is replaced
// whole and its mode bits kept; without it an existing `to` fails the move.
// False (with `why`) when nothing was moved.
bool move_entry(const std::string& from, const std::string& to, bool replace, std::string* why);

}  // namespace host
