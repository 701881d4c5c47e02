// XCOPY and DELTREE: copying and deleting whole directory trees for the
// file manager, which starts them through the launcher with paths the
// program runner has already translated to host paths (DOS paths are
// resolved through the drive map too, for use from the command prompt).
//
// Both are careful: neither follows a symbolic link into another tree,
// XCOPY refuses to copy a directory into itself, and DELTREE refuses the
// host root, the root of any mapped drive and any directory holding one.
// Neither writes on a read-only drive (through whichever letter or link)
// nor outside the drives of the map. XCOPY stops at its first error with a
// failing status and leaves no partial file behind.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace host {
class DosKernel;
}

namespace companion {

// Exit statuses, as DOS's XCOPY gives them.
enum XcopyStatus : int {
  XCOPY_OK = 0,
  XCOPY_NO_FILES = 1,
  XCOPY_BAD_USAGE = 4,
  XCOPY_WRITE_ERROR = 5,
};

// XCOPY source [destination] [/S] [/E]: copies the file or the files of
// the directory `source` into `destination` (the current directory when
// missing; made when it does not exist). /S adds the subdirectories that
// hold files, /E all of them, empty ones included. Existing files are
// replaced. Progress and errors go to `out`. 0 once everything asked for
// was copied (an empty tree too), XCOPY_WRITE_ERROR after any failure.
int xcopy(host::DosKernel& dos, const std::vector<std::string>& args, std::ostream& out);

// DELTREE [/Y] path...: deletes each file or directory with everything in
// it, after asking on `in` unless /Y is given; into the user's Trash when
// the kernel's deletes are the user's own (DosKernel::user_deletes). Returns 0 when everything
// asked for was deleted (or declined), 1 otherwise.
int deltree(host::DosKernel& dos, const std::vector<std::string>& args, std::istream& in,
            std::ostream& out);

// After a failure, on a terminal: "Press any key to continue . . ." and
// one key, so the messages are read before the shell takes the screen back.
void pause_after_failure(std::ostream& out);

// The host directories that must never be deleted: "/" and the root of
// every drive the kernel maps, each in canonical form.
std::vector<std::string> protected_roots(host::DosKernel& dos);

}  // namespace companion
