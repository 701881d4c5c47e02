// Reading a small text file that the user names (a script, a configuration
// file) without ever waiting on it: a FIFO, a terminal or a device would
// hang the start or never end, so only a regular file is read.
#pragma once
#include <cstddef>
#include <string>

namespace host {

// Whether /dev/null counts as an empty file ("no configuration") or is
// refused like any other device.
enum class DevNull : bool { kRefused, kEmpty };

struct SmallFile {
  std::string text;
  // "" when the file was read, else why not, with the path in front:
  // "cannot read PATH: No such file or directory", "PATH: not a regular
  // file (a FIFO)", "PATH: too big for WHAT".
  std::string error;
};

// Reads `path` when it is a regular file of at most `max_bytes`. The file
// is opened without waiting for a writer and judged by what was opened, so
// nothing changes between the check and the read. `what` names the kind of
// file in the "too big" error ("a script").
SmallFile read_small_file(const std::string& path, size_t max_bytes, const char* what,
                          DevNull dev_null = DevNull::kRefused);

}  // namespace host
