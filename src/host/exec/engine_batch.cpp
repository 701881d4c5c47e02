#include "host/exec/engine_batch.h"

#include "host/exec/engine_launch.h"
#include "host/exec/engine_screen.h"

namespace host {

namespace {

void line(std::string& bat, const std::string& text) { bat += text + "\r\n"; }

}  // namespace

std::string engine_batch(const EngineBatchInput& in) {
  std::string bat;
  line(bat, "@echo off");
  for (const EngineMount& m : in.mounts) {
    const std::string letter(1, m.letter);
    // A letter the user's own [autoexec] mounted would make ours fail.
    line(bat, "mount -u " + letter + " >NUL");
    line(bat, "mount " + letter + " " + m.path + (m.floppy ? " -t floppy" : "") + " >NUL");
  }
  // From here on no program can mount a host folder.
  line(bat, "z:\\config.com -securemode >NUL");
  // The program starts on a clear screen, as after a PC's own start-up,
  // not under the engine's banner.
  line(bat, "cls");
  const std::string scratch = std::string(1, in.scratch_letter) + ":\\";
  line(bat, scratch + kEngineLauncher + " " + scratch + kEngineRunFile);
  line(bat, scratch + kEngineScreenProgram + " " + scratch + kEngineScreenFile);
  line(bat, "exit");
  return bat;
}

}  // namespace host
