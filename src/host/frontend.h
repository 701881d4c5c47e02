// What shows the machine to a person (or to nobody): headless or SDL2.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <optional>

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
  // Where a program's own window (the DOS engine's) is to appear inside
  // ours: the picture area, on the screen and its size. None when it
  // cannot appear inside ours (no window, or not on X11).
  struct GuestPlace {
    int x, y, width, height;
  };
  virtual std::optional<GuestPlace> guest_place() { return std::nullopt; }
  // The program `pid` (the DOS engine) has started: its window is taken
  // into ours over the picture where guest_place() gave one, and it gets the
  // keyboard, until take_back() after it has ended.
  virtual void hand_over(pid_t pid) { (void)pid; }
  virtual void take_back() {}
  // Readable while the program's window has news for pump() (-1: none).
  virtual int guest_fd() const { return -1; }
};

std::unique_ptr<Frontend> make_headless_frontend();

// The SDL2 window lives in a module of its own (orvandel-sdl.so), loaded
// here only when a window is asked for, so that a headless run and the
// companions load none of SDL's libraries. Null when no display can be
// opened; null with `error` set when the module cannot be found or loaded.
// The module is looked for beside the program (the build tree), then in
// the installed library directory relative to it.
std::unique_ptr<Frontend> load_window_frontend(const Options& options, std::string* error);

// The module's entry point: the SDL2 window, or null without a display.
using WindowFrontendEntry = Frontend* (*)(const Options& options);
inline constexpr const char* kWindowFrontendEntry = "orvandel_window_frontend";
inline constexpr const char* kWindowFrontendModule = "orvandel-sdl.so";

// Why a windowed start failed, in a message window of its own titled
// kStartErrorTitle (through the window module); returns once the person has
// closed it. False when no window could be shown (no display, no module).
bool show_start_error(const std::string& message);
inline constexpr const char* kStartErrorTitle = "Orvandel cannot start";
// The module's entry point for that window.
using StartErrorEntry = bool (*)(const std::string& message);
inline constexpr const char* kStartErrorEntry = "orvandel_show_start_error";

}  // namespace host
