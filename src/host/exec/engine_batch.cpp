#include "host/exec/engine_batch.h"

namespace host {

namespace {

// A batch line's text as the engine is to read it.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

void line(std::string& bat, const std::string& text) { bat += text + "\r\n"; }

// ERRORLEVEL n is true for every code >= n: the ladder from 255 down finds
// the program's code and writes it into the code file.
void record_code(std::string& bat, const std::string& code_file) {
  for (int code = 255; code >= 1; --code)
    line(bat, "if errorlevel " + std::to_string(code) + " goto r" + std::to_string(code));
  line(bat, "echo 0 >" + code_file);
  line(bat, "goto end");
  for (int code = 255; code >= 1; --code) {
    line(bat, ":r" + std::to_string(code));
    line(bat, "echo " + std::to_string(code) + " >" + code_file);
    line(bat, "goto end");
  }
  line(bat, ":end");
  line(bat, "exit");
}

}  // namespace

std::string engine_batch(const EngineBatchInput& in) {
  std::string bat;
  line(bat, "@echo off");
  for (const EngineMount& m : in.mounts)
    line(bat, "mount " + std::string(1, m.letter) + " " + escaped(m.path) +
                  (m.read_only ? " -t cdrom" : m.floppy ? " -t floppy" : "") + " >NUL");
  // The program starts on a clear screen, as after a PC's own start-up,
  // not under the engine's banner and our mount commands.
  line(bat, "cls");
  line(bat, in.directory.substr(0, 2));
  line(bat, "cd " + (in.directory.size() > 3 ? escaped(in.directory.substr(2)) : std::string("\\")));
  const std::string scratch = std::string(1, in.scratch_letter) + ":\\";
  line(bat, scratch + kEnginePreset);
  line(bat, escaped(in.program) + (in.tail.empty() ? "" : " " + escaped(in.tail)));
  record_code(bat, scratch + kEngineCodeFile);
  return bat;
}

}  // namespace host
