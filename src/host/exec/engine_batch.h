// The batch file the DOS engine runs for one program (ORVRUN.BAT): a pure
// function of what it names, so its text and escaping are tested alone.
//
// It mounts the drives, clears the screen, enters the program's drive and
// directory, runs the preset program (ends with 255, so a program the
// engine could not start never reads as a clean 0), starts the program with
// its command tail, records its ERRORLEVEL in the code file on the scratch
// drive and ends the engine.
//
// The engine's batch reader takes `%` for a variable on every line, so each
// `%` of a path or the tail is doubled. `<`, `>` and `|` redirect in any
// line and cannot be escaped there: a tail holding them is the engine's to
// read (a known limit).
#pragma once
#include <string>
#include <vector>

namespace host {

// The files the batch names on the scratch drive.
inline constexpr const char* kEnginePreset = "ORVSET.COM";
inline constexpr const char* kEngineCodeFile = "ORVRC.TXT";

struct EngineMount {
  char letter;
  std::string path;        // the host path the engine mounts
  bool read_only = false;  // a CD-ROM drive: the engine never writes it
  bool floppy = false;
};

struct EngineBatchInput {
  std::vector<EngineMount> mounts;
  std::string directory;  // the program's drive and directory as the engine names them ("D:\BIN")
  std::string program;    // the program as the engine names it ("D:\BIN\TWO.COM")
  std::string tail;       // the command tail, as the program is to read it
  char scratch_letter;    // where the preset program and the code file are
};

// The batch text, CR LF line ends.
std::string engine_batch(const EngineBatchInput& input);

}  // namespace host
