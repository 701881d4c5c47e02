// The DOS engine's window for a program on the text screen (COMMAND.COM):
// the engine it starts is its own child, not the shell's, so it asks the
// shell, through a request channel (ORVANDEL_ENGINE_FD in its environment),
// where the engine's window goes and to hand over the window and keyboard.
// Requests and answers are lines of text:
//   "place"      answered "place X Y W H" (host/exec/engine_config.h's
//                EnginePlace) or "none" (no window, or not one the engine's
//                can be put in)
//   "begin PID"  the engine, process PID, runs: its window is taken into
//                ours and gets the keyboard
//   "end"        it has ended: they come back
// A socket pair, like the input channel: what is sent after the other side
// went fails quietly.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

#include "host/exec/engine_config.h"

namespace host {

class Frontend;

// The shell's side, made before the program starts.
class EngineChannel {
 public:
  explicit EngineChannel(Frontend& frontend);
  // Takes back what a program that ended mid-run left handed over.
  ~EngineChannel();
  EngineChannel(const EngineChannel&) = delete;
  EngineChannel& operator=(const EngineChannel&) = delete;

  // The descriptor the program keeps; -1 when no channel could be made.
  int program_end() const { return fds_[0]; }
  void close_program_end();
  // Readable when a request is waiting.
  int fd() const { return fds_[1]; }
  // Answers the requests that are waiting.
  void serve();
  // True between a "begin" and its "end": the engine has the keyboard.
  bool engine_running() const { return running_; }

 private:
  void answer(const std::string& request);

  Frontend& frontend_;
  int fds_[2] = {-1, -1};
  std::string pending_;
  bool running_ = false;
};

// The program's side, from ORVANDEL_ENGINE_FD; without one every request
// is answered as if nobody listened (no place; begin and end do nothing).
class EngineChannelClient {
 public:
  static EngineChannelClient from_environment();
  std::optional<EnginePlace> place() const;
  void begin(pid_t engine) const;
  void end() const;

 private:
  int fd_ = -1;
};

}  // namespace host
