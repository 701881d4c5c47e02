// What shows the machine to a person (or to nobody): headless or SDL2.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/options.h"

namespace host {

class Machine;
class Adapter;

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Moves pending host input into the machine's keyboard and mouse driver.
  // Returns true when something arrived.
  virtual bool pump(Machine& machine) = 0;
  // Shows the adapter's picture when it changed since the last call.
  virtual void present(Adapter& adapter) = 0;
  // Sleeps until host input arrives or `milliseconds` have passed (-1: no
  // time limit).
  virtual void wait(int milliseconds) = 0;
  // The speaker's tone: frequency in Hz while the gate is open, 0 = silent.
  virtual void tone(uint32_t hz) { (void)hz; }
  // A descriptor that becomes readable when host input arrives, for waits
  // that block on it beside others (a started program's terminal); -1 when
  // there is none and input must be pumped on a timer.
  virtual int input_fd() const { return -1; }
  // True for a front-end that shows a window (programs it starts may too).
  virtual bool windowed() const { return false; }
  // A program with a window of its own (the DOS engine) starts (true) or
  // has ended (false): the keyboard is let go, then taken back.
  virtual void hand_over(bool to_program) { (void)to_program; }
};

std::unique_ptr<Frontend> make_headless_frontend();
// The SDL2 window; null when no display can be opened.
std::unique_ptr<Frontend> make_sdl_frontend(const Options& options);
// Why a windowed start failed, in a message window of its own titled
// kStartErrorTitle; returns once the person has closed it. False when no
// window could be shown (no display).
bool show_start_error(const std::string& message);
constexpr const char* kStartErrorTitle = "Orvandel cannot start";

}  // namespace host
