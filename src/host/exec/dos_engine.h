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
//   ORVRUN.BAT    mounts the drives, clears the screen, enters the
//                 program's drive and directory, starts it with its command
//                 tail, records its ERRORLEVEL in ORVRC.TXT and ends the
//                 engine;
//   ORVSET.COM    five bytes that end with code 255, run just before the
//                 program, so a program the engine could not start never
//                 reads as a clean 0;
//   HEADLESS.CFG  no window and no sound, for headless runs.
// The engine's own configuration is the user's: dosbox.conf in
// $XDG_CONFIG_HOME/orvandel, written with defaults on first use.
//
// Characters of a command tail that the engine's shell reads itself: <, >
// and | redirect; % is doubled so that it passes.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

class DosKernel;

// True for a host file the engine runs: it starts with "MZ" (or "ZM"), or
// its DOS name ends in .COM and it is neither an ELF file nor a #! script.
bool is_dos_program(const std::string& host_path, const std::string& dos_name);

// The engine binary and how it is shown.
struct EngineSettings {
  std::string binary = "dosbox";  // a name looked up on the host PATH, or a path
  bool headless = false;          // SDL's dummy video and audio drivers, no sound
  int time_limit_seconds = 0;     // 0 = none (scripted runs set one)

  // For companions: what the program runner put in their environment
  // (ORVANDEL_DOS_ENGINE, ORVANDEL_HEADLESS, ORVANDEL_ENGINE_LIMIT).
  static EngineSettings from_environment();
  // Those variables, for a started program's environment.
  std::vector<std::string> environment() const;
};

// $XDG_CONFIG_HOME/orvandel/dosbox.conf ($HOME/.config when unset).
std::string engine_config_path();
// Writes the default configuration when there is none. False (with a
// reason) when it is missing and cannot be written.
bool ensure_engine_config(const std::string& path, std::string* error);

// The engine binary as a path, searched along the host PATH; null when it
// is not there or not executable.
std::optional<std::string> find_engine(const std::string& binary);

// Owns a started engine until it has been reaped; ending it (stop, or the
// destructor while it still runs) ends its whole session.
class EngineChild {
 public:
  explicit EngineChild(pid_t pid);
  ~EngineChild();
  EngineChild(const EngineChild&) = delete;
  EngineChild& operator=(const EngineChild&) = delete;

  bool try_reap();
  // Blocks until the engine ends or `milliseconds` pass (-1: no limit).
  void wait(int milliseconds);
  void stop();
  // The wait status once reaped (-1 before).
  int exit_status() const { return status_; }

 private:
  pid_t pid_;
  int pidfd_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

class EngineRun {
 public:
  EngineRun() = default;
  ~EngineRun();  // removes the scratch directory
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // Builds the run of `program` (a host path) with the DOS command tail
  // `tail`, in the current drive and directory of `dos`. 0, or a DOS error
  // with `message` saying why (2 when there is no engine).
  uint16_t prepare(DosKernel& dos, const std::string& program, const std::string& tail,
                   const EngineSettings& settings, std::string* message);

  // Forks the engine with its output in the scratch directory; -1 (with
  // errno) when it could not be started.
  pid_t spawn() const;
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

// Runs `program` in the engine and waits for it (a companion's way, with no
// machine to keep going): its return code, or null when it did not start
// (`message` says why). `message` may also carry a note when it ran.
std::optional<uint8_t> run_dos_program(DosKernel& dos, const std::string& program,
                                       const std::string& tail, const EngineSettings& settings,
                                       std::string* message);

}  // namespace host
