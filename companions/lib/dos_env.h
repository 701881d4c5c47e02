// The DOS side of the virtual PC as a companion sees it: the program runner
// hands over the drive map (ORVANDEL_DRIVES), the current DOS directory
// (ORVANDEL_DOSDIR), the DOS PATH (ORVANDEL_DOSPATH) and a file with the 8.3
// names handed out so far (ORVANDEL_NAMES) in the environment,
// and a companion resolves DOS paths through the same kernel, so it sees
// the same drives, names and 8.3 aliases as the shell.
#pragma once
#include <memory>
#include <string>

#include "host/dos/kernel.h"

namespace companion {

// A kernel over the drive map of the environment (C: = the host root when
// there is none), in the current DOS directory the runner named, or in the
// process's working directory; its deletes are the user's own (to the
// Trash) when ORVANDEL_TRASH is 1.
std::unique_ptr<host::DosKernel> kernel_from_environment();

// Why nothing may be written at `host_path` (a message for the user), or
// "": it must lie on a drive of the map (through its links too) that is not
// read-only, whichever letter reaches it, and on the default C: in one of
// its writable places (DosKernel::change_verdict).
std::string write_refusal(host::DosKernel& dos, const std::string& host_path);

// The host path for a DOS path or a host path: words with a drive letter or
// a backslash are resolved through `dos` (the last component may be new),
// others are taken as host paths. "" when the directory does not exist.
std::string resolve_path(host::DosKernel& dos, const std::string& word);

// What the user is shown for `host_path` (what resolve_path made of
// `word`): its DOS form on the drive that holds it, as everything on the
// DOS side is named; `word` itself when no drive holds it.
std::string shown_path(host::DosKernel& dos, const std::string& host_path, const std::string& word);

}  // namespace companion
