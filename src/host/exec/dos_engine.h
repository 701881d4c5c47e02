// DOS programs (MZ executables, and .COM files that are neither ELF nor a
// #! script) run in an existing PC emulator, DOSBox or one that takes the
// same command line, instead of on the pseudo-terminal.
//
// An EngineRun is one start of the engine. prepare() makes a scratch
// directory and in it:
//   C, D, ...     links to the host directories of our drives, mounted under
//                 the same letters: read-only drives as CD-ROM drives, which
//                 DOSBox never writes (it takes several only under adjacent
//                 letters); a drive that holds a read-only drive's directory
//                 (C:, the host root) is left out, and the places the program
//                 needs on it get mounts of their own;
//   M1, M2, ...   links to further host directories, mounted under free
//                 letters, where our path names an entry by one of our 8.3
//                 aliases (DOSBox makes its own aliases, which need not be
//                 ours), or where a writable directory lies on a drive
//                 mounted read-only for what it holds;
//   NAME~1.EXE    a link to a program or file whose own name is an alias
//                 (in R\, a CD-ROM of its own, when it lies on a read-only
//                 drive);
//   ORVRUN.BAT    the batch the engine runs (host/exec/engine_batch.h);
//   ORVSET.COM    five bytes that end with code 255, run just before the
//                 program, so a program the engine could not start never
//                 reads as a clean 0;
//   HEADLESS.CFG  no window and no sound, for headless runs.
// The engine's own configuration is the user's: dosbox.conf in
// $XDG_CONFIG_HOME/orvandel, written with defaults on first use
// (host/exec/engine_config.h).
//
// run_in_engine() is the one driver of a run, for the shell's 4B00h and for
// COMMAND.COM alike; an EngineHost is where it was started from.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/exec/engine_batch.h"
#include "host/exec/engine_config.h"
#include "host/exec/process.h"

namespace host {

class DosKernel;

class EngineRun {
 public:
  EngineRun() = default;
  ~EngineRun();  // removes the scratch directory
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // Builds the run of `program` (a host path) with the DOS command tail
  // `tail`, in the current drive and directory of `dos`. 0, or a DOS error
  // with `message` saying why (2 when there is no engine). `message` may
  // also carry a note when the run can go ahead.
  uint16_t prepare(DosKernel& dos, const std::string& program, const std::string& tail,
                   const EngineSettings& settings, std::string* message);

  // Starts the engine with its output in the scratch directory.
  bool start(ChildProcess& engine, ChildProcess::Failure* failure) const;
  // The program's return code as the batch file recorded it; none when it
  // was not recorded (the engine was closed, or the program never ran).
  std::optional<uint8_t> recorded_code() const;
  // What the engine wrote on its standard output and error.
  std::string log() const;

  // What prepare() made, for tests and messages.
  const std::vector<std::string>& arguments() const { return argv_; }
  const std::string& batch() const { return batch_; }
  const std::string& program_name() const { return program_name_; }

 private:
  struct Mount {
    char letter;
    std::string host;  // the host directory
    bool read_only = false;
    bool floppy = false;
  };
  // The steps of prepare().
  uint16_t make_scratch(std::string* why);
  std::string plan_drive_mounts();  // what was left out, for the user
  uint16_t write_files(const std::string& directory, const std::string& program,
                       const std::string& tail, std::string* why);
  void build_command(const std::string& binary, const EngineSettings& settings, std::string* message);

  // The path under which the engine sees a host entry; adds mounts and
  // links as needed. "" when no free letter is left.
  std::string engine_path(const std::string& host, bool is_dir);
  std::string mount_new(const std::string& host);
  bool letter_used(char letter) const;
  char free_letter() const;
  bool cdrom_letter_fits(char letter) const;
  char free_cdrom_letter() const;
  std::string link_in_scratch(const std::string& host, const std::string& dos_name);
  // Read-only drives' directories: `host` lies in one, or holds one (so a
  // mount of it must be read-only as a whole).
  bool in_read_only(const std::string& host) const;
  bool reaches_read_only(const std::string& host) const;
  std::string rewrite_tail(const std::string& tail, bool cwd_moved);

  DosKernel* dos_ = nullptr;
  std::string scratch_;
  size_t drive_count_ = 0;  // the first mounts are our drives
  char scratch_letter_ = 0;
  char read_only_links_letter_ = 0;  // the CD-ROM of links to read-only files
  std::vector<std::string> read_only_roots_;  // canonical
  std::vector<Mount> mounts_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::string batch_;
  std::string program_name_;
  int links_ = 0;
};

// Where a run of the engine was started from: the shell's machine, or a
// companion (COMMAND.COM) with no machine of its own. The driver tells it
// what to show, when the engine has the window and the keyboard, and lets
// it keep itself going while the engine runs.
class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // A message for the user (a note, why the engine did not start or run).
  virtual void say(const std::string& text) = 0;
  // The engine (process `engine`) runs `program_name`: the window and
  // keyboard go to it.
  virtual void begin(const std::string& program_name, pid_t engine) {
    (void)program_name;
    (void)engine;
  }
  // The engine has ended (on every way out): they come back.
  virtual void end() {}
  // Waits up to `milliseconds` (-1: no limit) for the engine to end.
  virtual void wait(ChildProcess& engine, int milliseconds) { engine.wait(milliseconds); }
  // The engine ran past the time limit and has been ended (a host may
  // throw from here).
  virtual void overran(int seconds) = 0;
};

struct EngineOutcome {
  uint16_t error = 0;            // a DOS error when the program was not started
  std::optional<uint8_t> code;   // its return code, when the engine recorded one
};

// Runs `program` (a host path) with the DOS command tail `tail` in the
// engine, in the current drive and directory of `dos`, and waits for it.
EngineOutcome run_in_engine(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, EngineHost& host);

}  // namespace host
