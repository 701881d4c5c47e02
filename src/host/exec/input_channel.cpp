/*
 * Tells a running program about the machine's input by two routes: mouse events as terminal bytes,
 * and one-letter notices over a socket pair. InputRouting hooks both routes into the keyboard and
 * mouse for as long as it lives. Its listeners keep using the terminal and the channel, so both
 * must outlive it. A key press yields only its notice here, not the key's own bytes.
 */
#include "host/exec/input_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "host/exec/process.h"
#include "host/exec/terminal.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "host/mouse.h"
#include "host/video/adapter.h"

namespace host {

InputChannel::InputChannel() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) fds_[0] = fds_[1] = -1;
  // Makes the pair one-way: the program can read from its end but not write back to us.
  if (fds_[1] >= 0) ::shutdown(fds_[1], SHUT_RD);
}

InputChannel::~InputChannel() {
  close_program_end();
  if (fds_[1] >= 0) ::close(fds_[1]);
}

void InputChannel::close_program_end() {
  if (fds_[0] >= 0) ::close(fds_[0]);
  // The -1 lets the destructor call this again without closing a descriptor number that has since
  // been reused.
  fds_[0] = -1;
}

void InputChannel::send(char what) const {
  if (fds_[1] >= 0) (void)::send(fds_[1], &what, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

namespace {

// The bytes an xterm sends for a mouse event at a cell, in the program's
// mouse mode ("" while it has not asked for the mouse).
std::string terminal_bytes(Terminal& terminal, const MouseDriver::Event& e, int row, int col) {
  using Kind = MouseDriver::Event::Kind;
  std::string bytes;
  switch (e.kind) {
    case Kind::kMove:
      bytes = terminal.mouse_move(row, col);
      break;
    case Kind::kPress:
    case Kind::kRelease:
      bytes = terminal.mouse_button(e.button == 0 ? 1 : 3, e.kind == Kind::kPress, row, col);
      break;
    case Kind::kWheel:
      // A wheel value of -2 becomes two presses of button 4, and 2 becomes two of button 5; no
      // releases are sent.
      for (int i = 0; i < (e.wheel < 0 ? -e.wheel : e.wheel); ++i)
        bytes += terminal.mouse_button(e.wheel < 0 ? 4 : 5, true, row, col);
      break;
  }
  return bytes;
}

}  // namespace

InputRouting::InputRouting(Machine& machine, Terminal& terminal, int terminal_fd,
                           const InputChannel* channel)
    : machine_(machine) {
  machine.keyboard().set_press_listener([channel] {
    if (channel) channel->send('k');
  });
  machine.mouse().set_listener([&machine, &terminal, terminal_fd, channel](const MouseDriver::Event& e) {
    using Kind = MouseDriver::Event::Kind;
    const Adapter& screen = machine.adapter();
    // Multiplying before dividing keeps the fraction: at 25 rows, y 240 of 480 gives row 12.
    const int row = screen.height() > 0 ? e.y * Terminal::kRows / screen.height() : 0;
    const int col = screen.width() > 0 ? e.x * Terminal::kColumns / screen.width() : 0;
    const std::string bytes = terminal_bytes(terminal, e, row, col);
    if (!bytes.empty()) write_all(terminal_fd, bytes);
    if (channel) channel->send(e.kind == Kind::kMove ? 'm' : e.kind == Kind::kWheel ? 'w' : 'b');
  });
}

InputRouting::~InputRouting() {
  machine_.keyboard().set_press_listener(nullptr);
  machine_.mouse().set_listener(nullptr);
}

}  // namespace host
