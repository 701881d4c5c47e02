// A started host process, from fork to reaping: the one owner of every
// program the virtual PC starts (host programs on the text screen, the DOS
// engine) and of those COMMAND.COM starts. It links against nothing but the
// C library, so the companions share it without the machine.
//
// Start reports what went wrong before the program ran (set-up, its
// directory, exec) instead of a child that exits 127; wait() blocks on the
// process's end together with the caller's other descriptors; stop() ends
// the whole session the process leads, with a first signal the caller
// chooses (a terminal's SIGHUP, the engine's SIGTERM), then SIGKILL.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The environment a started program gets: the host's, with each NAME=value
// of `extra` set anew (an old entry of the same name is left out).
std::vector<std::string> program_environment(const std::vector<std::string>& extra);

// Writes all of `bytes` to `fd`, waiting briefly on a full non-blocking
// descriptor; false when the reader has gone or stopped reading.
bool write_all(int fd, std::string_view bytes);

struct ProcessSpec {
  std::string program;                   // a host path, also argv[0]
  std::vector<std::string> arguments;    // argv[1...]
  std::vector<std::string> environment;  // the whole environment (NAME=value)
  std::string directory;                 // "" = ours
  enum class Streams {
    kInherit,   // our standard streams
    kTerminal,  // a new pseudo-terminal of `rows` x `columns`, in a session of its own
    kLog,       // input from /dev/null, output and errors into `log`, in a session of its own
  } streams = Streams::kInherit;
  unsigned short rows = 25, columns = 80;
  std::string log;
  int keep_fd = -1;  // one of our descriptors the program keeps (its input channel)
  int keep_fd2 = -1;  // and a second (the DOS engine's request channel)
  int stop_signal = SIGTERM;  // the first signal of stop() and of the destructor
  // Run in the child before it enters its directory, with `prepare_context`
  // (system calls only: the fork has copied one thread): 0, or an errno
  // that fails the start at Stage::kPrepare. The DOS engine's mount
  // namespace is made here.
  int (*prepare)(const void* context) = nullptr;
  const void* prepare_context = nullptr;
};

class ChildProcess {
 public:
  // Where a start failed: the pipe, fork or terminal; its
  // prepare step; entering the directory; the exec itself.
  enum class Stage { kSetUp, kPrepare, kDirectory, kExec };
  struct Failure {
    Stage stage = Stage::kSetUp;
    int error = 0;  // errno
  };

  ChildProcess() = default;
  // A process still running is stopped and reaped; the terminal is closed.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // True once the program runs; else `failure` says why (nothing is left
  // running then). Everything the child needs is built before the fork.
  bool start(const ProcessSpec& launch, Failure* failure);

  pid_t pid() const { return pid_; }
  // The terminal's controlling side (non-blocking), -1 without one.
  int terminal() const { return terminal_; }

  // True once the process has ended and been reaped.
  bool try_reap();
  // Blocks until the process ends, one of `also` is readable (-1 entries
  // are skipped), or `milliseconds` pass (-1: no limit). Reaps nothing.
  void wait(int milliseconds, std::initializer_list<int> also = {});
  // Ends the process's session: the stop signal, half a second's grace,
  // then SIGKILL; reaps it.
  void stop();
  // The wait status once reaped; -1 before, or when it could not be learned.
  int status() const { return status_; }

 private:
  void close_all();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int terminal_ = -1;
  int stop_signal_ = SIGTERM;
  bool reaped_ = true;  // nothing to reap before a start
  int status_ = -1;
};

}  // namespace host
