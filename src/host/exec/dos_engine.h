// DOS programs (MZ executables, and .COM files that are neither ELF nor a
// #! script) run in an existing PC emulator, DOSBox or one that takes the
// same command line, instead of on the pseudo-terminal.
//
// An EngineRun is one start of the engine. prepare() makes a scratch
// directory and in it:
//   D\            the scratch drive (from Y: down): the batch the engine runs
//                 (host/exec/engine_batch.h), our launcher and its run file
//                 (host/exec/engine_launch.h), our text-screen program
//                 (host/exec/engine_screen.h), and what those two write;
//   L\            links to the drives' and mounts' host directories whose
//                 paths the engine's command line could not take as they are;
//   F1\, F2\ ...  links under our aliases to files whose own name is one of
//                 our 8.3 aliases (the engine makes its own, which need not be
//                 ours), one directory of links per host directory, each
//                 mounted under a free letter (host/exec/engine_links.h);
//   RUN.CFG       the window's size, or no window and no sound headless;
//   ENGINE.LOG    what the engine said.
// Every drive is mounted whole under its letter (A: and B: as floppies);
// where our path to the working directory or to a path word of the tail
// names a directory by one of our aliases, that directory is mounted under
// a free letter too. Z: is the engine's own.
//
// Read-only is the kernel's rule, made the kernel's business inside the
// engine too: the engine runs in a mount namespace of its own
// (host/exec/sandbox.h) where every directory the kernel refuses changes in
// (a :ro drive, the default C: outside its writable places, whatever lies
// on no drive) is mounted read-only, so no letter, link or mount of the
// engine's gets past it. Where the namespace cannot be made the program is
// not started. The batch puts the engine in secure mode after our mounts.
//
// The engine's own configuration is the user's: dosbox.conf in
// $XDG_CONFIG_HOME/orvandel, written with defaults on first use
// (host/exec/engine_config.h); our mounts are made after its [autoexec].
//
// run_in_engine() is the one driver of a run, for the shell's 4B00h and for
// COMMAND.COM alike; an EngineHost is where it was started from.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/exec/engine_batch.h"
#include "host/exec/engine_config.h"
#include "host/exec/engine_launch.h"
#include "host/exec/engine_links.h"
#include "host/exec/engine_screen.h"
#include "host/exec/process.h"
#include "host/exec/sandbox.h"

namespace host {

class DosKernel;

class EngineRun {
 public:
  EngineRun() = default;
  // Removes our own files, links and directories from the scratch
  // directory; anything the program left there stays (settle() named it).
  ~EngineRun();
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // Builds the run of `program` (a host path) with the DOS command tail
  // `tail`, in the current drive and directory of `dos`, its window at
  // `place` when there is one. 0, or a DOS error with `message` saying why
  // (2 when there is no engine). `message` may also carry a note when the
  // run can go ahead.
  uint16_t prepare(DosKernel& dos, const std::string& program, const std::string& tail,
                   const EngineSettings& settings, const std::optional<EnginePlace>& place,
                   std::string* message);

  // Starts the engine with its output in the scratch directory (in its
  // mount namespace when one is needed: a failure there is Stage::kPrepare).
  bool start(ChildProcess& engine, ChildProcess::Failure* failure) const;
  // What the launcher recorded; none when it never ran (the engine was
  // closed, or gave up before).
  std::optional<EngineLaunchResult> result() const;
  // The engine's last text screen; none when it was not written.
  std::optional<EngineScreen> screen() const;
  // Once the engine has ended: what the program did through our links and
  // left in the scratch drive, brought into the real directories or kept;
  // the notes for the user.
  std::vector<std::string> settle();
  // What the engine wrote on its standard output and error.
  std::string log() const;

  // What prepare() made, for tests and messages.
  const std::vector<std::string>& arguments() const { return argv_; }
  const std::vector<std::string>& environment() const { return env_; }
  const std::string& batch() const { return batch_; }
  const std::string& run_file() const { return run_file_; }
  const std::string& program_name() const { return program_name_; }
  const std::string& scratch() const { return scratch_; }
  // The namespace the engine starts in; null when nothing is read-only.
  const MountSandbox* sandbox() const { return sandbox_.get(); }

 private:
  struct Mount {
    char letter;
    std::string host;  // the host directory
    bool floppy = false;
  };
  // The steps of prepare().
  uint16_t make_scratch(std::string* why);
  std::string plan_drive_mounts();  // what was left out, for the user
  void plan_sandbox();
  uint16_t write_files(const std::string& directory, const std::string& program,
                       const std::string& tail, std::string* why);
  void build_command(const std::string& binary, const EngineSettings& settings,
                     const std::optional<EnginePlace>& place, std::string* message);

  // The path under which the engine sees a host entry; adds mounts and
  // links as needed. "" when no free letter is left.
  std::string engine_path(const std::string& host, bool is_dir);
  std::string mount_new(const std::string& host);
  bool letter_used(char letter) const;
  char free_letter() const;
  std::string link_file(const std::string& host, const std::string& dos_name);
  std::string rewrite_tail(const std::string& tail, bool cwd_moved);

  DosKernel* dos_ = nullptr;
  std::string scratch_;
  char scratch_letter_ = 0;
  std::vector<Mount> mounts_;
  std::vector<LinkDirectory> link_dirs_;  // F1, F2, ...: mounted like the others
  std::vector<std::string> mount_links_;  // in L\, for paths the engine cannot take
  std::unique_ptr<MountSandbox> sandbox_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::string batch_;
  std::string run_file_;
  std::string program_name_;
};

// Where a run of the engine was started from: the shell's machine, or a
// companion (COMMAND.COM) with no machine of its own. The driver asks it
// where the engine's window goes, tells it what to show, when the engine
// has the window and the keyboard, and lets it keep itself going while the
// engine runs.
class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // A message for the user (a note, why the engine did not start or run).
  virtual void say(const std::string& text) = 0;
  // Where the engine's window is to appear inside ours; none for a window
  // of its own (or none at all, headless).
  virtual std::optional<EnginePlace> place() { return std::nullopt; }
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
  // What the program left on the engine's text screen, for ours.
  virtual void show_screen(const EngineScreen& screen) { (void)screen; }
  // The engine ran past the time limit and has been ended (a host may
  // throw from here).
  virtual void overran(int seconds) = 0;
};

struct EngineOutcome {
  uint16_t error = 0;            // a DOS error when the program was not started
  std::optional<uint16_t> code;  // its 4Dh word (AH how it ended, AL its code), when recorded
};

// Runs `program` (a host path) with the DOS command tail `tail` in the
// engine, in the current drive and directory of `dos`, and waits for it.
EngineOutcome run_in_engine(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, EngineHost& host);

}  // namespace host
