// The batch file the DOS engine runs for one program (ORVRUN.BAT): a pure
// function of what it names, so its text is tested alone.
//
// It mounts our drives, each under its letter after taking away whatever
// the user's own configuration mounted there, puts the engine in secure
// mode (nothing run later can mount a host folder), clears the screen, and
// then runs our launcher (host/exec/engine_launch.h), which starts the
// program with its directory and tail from the run file, and our
// text-screen program (host/exec/engine_screen.h), which keeps what the
// program left on the screen. The program's name, directory and tail never
// appear in the batch: the engine's batch reader would take `%` for a
// variable and `<`, `>` and `|` for redirection in them.
//
// Paths in the batch are the engine's command line's to read: the caller
// hands plain ones (letters, digits, `/._-`), reaching any other through a
// link of its own.
#pragma once
#include <string>
#include <vector>

namespace host {

struct EngineMount {
  char letter;
  std::string path;  // the host path the engine mounts
  bool floppy = false;
};

struct EngineBatchInput {
  std::vector<EngineMount> mounts;
  char scratch_letter;  // where the launcher and its files are
};

// The batch text, CR LF line ends.
std::string engine_batch(const EngineBatchInput& input);

}  // namespace host
