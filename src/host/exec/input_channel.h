// The input a program on the text screen gets besides its terminal's keys.
//
// The input channel (ORVANDEL_INPUT_FD in its environment): one byte for
// every key press ('k'), pointer motion ('m'), button change ('b') and wheel
// step ('w') while the program runs. A terminal passes none of that for a
// modifier alone, or for the mouse unless the program turned mouse
// reporting on; a screensaver ends on the first byte. A socket pair rather
// than a pipe: a byte sent after the program has gone must fail quietly
// instead of raising SIGPIPE, and one the program never reads must not
// block us (what does not fit is dropped).
#pragma once

namespace host {

class Machine;
class Terminal;

class InputChannel {
 public:
  InputChannel();
  ~InputChannel();
  InputChannel(const InputChannel&) = delete;
  InputChannel& operator=(const InputChannel&) = delete;

  // The descriptor the program reads; -1 when no channel could be made.
  int program_end() const { return fds_[0]; }
  // In the parent once the child has its copy.
  void close_program_end();
  void send(char what) const;

 private:
  int fds_[2] = {-1, -1};
};

// While a program runs on the text screen: the mouse reaches its terminal
// (in cells, as its mouse mode asks), and every press and motion its input
// channel. Undone on every way out, exceptions included.
class InputRouting {
 public:
  // `terminal_fd` is the terminal's controlling side; `channel` may be null.
  InputRouting(Machine& machine, Terminal& terminal, int terminal_fd, const InputChannel* channel);
  ~InputRouting();
  InputRouting(const InputRouting&) = delete;
  InputRouting& operator=(const InputRouting&) = delete;

 private:
  Machine& machine_;
};

}  // namespace host
