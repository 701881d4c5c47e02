// Whole-or-nothing writes. A file opened to be written anew ("w", "wb",
// "w+") is written into a scratch file beside it, which a close without
// error renames over it and any error drops: until then the old file (and
// every other hard link to it) keeps its content, so a full disk or a kill
// in the middle of a copy never leaves half a file under the real name.
//
// A scratch file is a dot-name (hidden, so never listed) of a fixed form,
// ".orvandel-save-PID-N". Before it is made, its path is noted in this
// process's journal ($XDG_STATE_HOME/orvandel/unfinished-PID, locked while
// the process lives); a run that ended without cleaning up (killed) has its
// scratch files removed by the next start, which finds the journal unlocked.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace host {

// True for a name of the scratch files' form.
bool is_scratch_name(std::string_view name);

class ScratchFiles {
 public:
  // Removes the scratch files of runs that ended without removing them.
  ScratchFiles();
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  // Makes a new scratch file in the host directory `dir`, open for writing
  // (and reading with `readable`), with the permissions `mode` (before the
  // umask). Its descriptor and `*path`, or -1 with errno set.
  int create(const std::string& dir, bool readable, mode_t mode, std::string* path);
  // One made by create() has been renamed into place or removed.
  void finished();

  // Where the journals are kept ("" when there is no home to keep them).
  static std::string journal_directory();

 private:
  void note(const std::string& path);
  int journal_ = -1;       // this process's journal, made at the first scratch file
  std::string journal_path_;
  unsigned open_ = 0;      // scratch files not yet finished
  unsigned long next_ = 0; // the N of the next name
};

}  // namespace host
