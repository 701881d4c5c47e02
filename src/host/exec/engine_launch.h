// The DOS engine's launcher (host/exec/dos/launcher.asm): the engine's
// shell runs it instead of the user's program, and it starts the program
// itself with 4B00h from what the run file says. So neither the program's
// name and directory nor its command tail pass through the engine's batch
// reader, which would take `%` for variables and `<`, `>` and `|` for
// redirection; the launcher also records the program's 4Dh word.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The launcher, the file it reads and the file it writes, on the scratch
// drive.
inline constexpr const char* kEngineLauncher = "ORVRUN.COM";
inline constexpr const char* kEngineRunFile = "ORVRUN.DAT";
inline constexpr const char* kEngineResultFile = "ORVRC.DAT";

struct EngineLaunch {
  std::string drives;       // the letters the engine must have mounted ("CDY")
  std::string result_file;  // as the engine names it ("Y:\ORVRC.DAT")
  std::string directory;    // the working directory with its drive ("D:\WORK")
  std::string program;      // the program ("D:\BIN\PROG.COM")
  std::string tail;         // the command tail's characters, as the program reads them
};

// The longest command tail DOS holds (the length byte counts up to 126,
// before the carriage return).
inline constexpr size_t kMaxEngineTail = 126;

// The run file's bytes; none when the launch cannot be written as one (a
// NUL inside a name, a tail longer than kMaxEngineTail, a path longer than
// DOS takes, a directory without its drive).
std::optional<std::string> engine_run_file(const EngineLaunch& launch);

struct EngineLaunchResult {
  enum class Kind : char {
    kRan = 'R',             // `word` is the 4Dh word: AL the code, AH how it ended
    kStartFailed = 'E',     // `word` is 4B00h's DOS error
    kNoDirectory = 'D',     // `word` is the DOS error of entering the directory
    kDriveMissing = 'M',    // `word` is the letter of a drive the engine did not mount
    kBadRunFile = 'F',
    kStarted = 'S',         // the program started, and the engine ended before it did
  };
  Kind kind;
  uint16_t word;
};

// The launcher's result file; none when it is not one.
std::optional<EngineLaunchResult> parse_engine_result(std::string_view bytes);

}  // namespace host
