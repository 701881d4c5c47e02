// DOS function 4B00h on the virtual PC: programs are host executables, run
// on a pseudo-terminal while the shell waits.
//
// exec() decodes the parameter block and the command tail, resolves the
// program through the DOS kernel, forks it on an 80x25 pseudo-terminal in
// the host directory of the current DOS directory, and then loops until it
// ends: the program's output goes through libvterm into the adapter's text
// screen (host/exec/terminal.h), keys from the machine's keyboard buffer go
// to the program, and machine.poll() keeps the front-end and any script
// going. How the program ended is kept for 4Dh (return_code).
//
// What a program receives:
//   argv      the command tail split at blanks (double quotes group words);
//             words that are DOS paths (a drive letter and colon, or a
//             backslash) become host paths, and bare names of entries of the
//             working directory their host names (host_argument), except
//             for COMMAND.COM (and COMSPEC's interpreter), which resolves
//             them itself.
//   cwd       the host directory of the current DOS directory.
//   environ   the host's, plus TERM=xterm, COLUMNS=80, LINES=25 and
//             ORVANDEL_DRIVES   the drive map (DosKernel::drive_map_environment)
//             ORVANDEL_DOSDIR   the current DOS directory ("C:\HOME\ANNA")
//             ORVANDEL_DOSPATH  the DOS PATH the shell sees
//             ORVANDEL_TRASH    1 while the shell's deletes are the user's own
//                               (DosKernel::set_user_deletes): DELTREE's
//                               trees then go to the Trash
// Batch files (.BAT) run through COMSPEC, the companion COMMAND.COM, as
// "COMMAND.COM /C C:\DOS\FILE.BAT args" (DOS paths, which it resolves
// itself); without it they are refused with 11. DOS programs (MZ
// executables, .COM files that are neither ELF nor #! scripts) run in
// DOSBox (host/exec/dos_engine.h).
//
// Start failures are DOS error codes: 2 no such file, 3 no such directory,
// 11 not something the host can execute, 8 no memory (fork or pty failed).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/exec/process.h"

namespace host {

class DosKernel;
class Machine;
class InputChannel;
class EngineChannel;
struct EngineSettings;

// The characters of a DOS command tail (length byte, characters, 0Dh); the
// length is trusted only up to the 126 bytes a tail can hold and up to a
// carriage return.
std::string decode_command_tail(const uint8_t* tail);

// Splits a command line at blanks and tabs; double quotes group a word and
// are removed ("a b"c gives the one word a bc).
std::vector<std::string> split_arguments(std::string_view line);

// True for a word that names a DOS path: "X:..." or anything with '\'.
bool looks_like_dos_path(std::string_view word);

// A word of a command tail as a host program gets it (from the shell's
// 4B00h and from COMMAND.COM alike): a DOS path becomes its host path (one
// still to be made too, when its directory exists); a bare word that names
// an existing entry of the current directory, in any case or by its alias,
// becomes that entry's host name ("LOWER.TXT" is "lower.txt",
// "MEETIN~1.TXT" is "Meeting notes.txt"). Words that begin with '-' or '/',
// that are the host name already, or that name nothing stay as typed.
std::string host_argument(DosKernel& dos, const std::string& word);

// The DOS error for a program that could not be started: 8 when no process
// could be made, 3 when its directory could not be entered, else by the
// host error of the exec (2, 3, 8 or 11).
uint16_t start_error(const ChildProcess::Failure& failure);

class ProgramRunner {
 public:
  explicit ProgramRunner(Machine& machine);
  ~ProgramRunner();
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  // 4B00h: 0 when the program started (and has ended), else a DOS error.
  uint16_t exec(const char* dos_path, const void* parameter_block);

  // 4Dh: AH how the last started program ended, AL its return code (see
  // dos_get_return_code). Cleared by each exec() before it starts anything.
  uint16_t return_code() const { return return_code_; }
  // For engines that learn a program's end their own way (255 when they
  // cannot learn it).
  void set_return_code(uint16_t code) { return_code_ = code; }
  // The 4Dh word for a host wait status: a normal exit gives its status;
  // a program ended by a signal counts as ended by Ctrl+Break, code 255.
  static uint16_t return_code_of(int wait_status);

  // Runs a host program with these arguments (argv[0] is `program`) in the
  // host directory `directory`, on the text screen as exec() does.
  uint16_t run_host(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory);

 private:
  // True when `program` (a host path) is a COMMAND.COM or COMSPEC's.
  bool is_interpreter(const std::string& program);
  // DOS programs: the engine runs them in its own window while ours waits.
  EngineSettings engine_settings();
  uint16_t run_engine(const std::string& program, const std::string& tail);
  // A scripted run fails when the engine has not ended by then.
  static constexpr int kScriptedEngineLimitSeconds = 60;
  // The loop while `child` runs on its terminal, until it has ended.
  // `channel` is the program's input channel, when it has one.
  void run_terminal(ChildProcess& child, const InputChannel* channel, EngineChannel* requests);

  Machine& machine_;
  uint16_t return_code_ = 0;
};

}  // namespace host
