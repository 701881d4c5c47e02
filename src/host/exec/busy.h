// Whether a started program is still at work, for a script to wait on.
#pragma once
#include <sys/types.h>

#include <string>

namespace host {

// True while the process `root` or one of its descendants is running or in
// disk wait, or is the DOS engine (named by its binary): a started program
// still at work. Reads only that tree in /proc.
bool program_tree_busy(pid_t root, const std::string& engine_name);

}  // namespace host
