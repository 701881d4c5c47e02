// The virtual PC: one instance holds every device the shell's platform
// services reach. Start reading here.
//
// The shell runs on the host's main thread and calls the platform services
// (src/platform/); those reach the devices through `machine()`. The machine
// gets control back on every input poll the shell makes (key waiting, key
// read, mouse counters, time of day): `poll()` then pumps the front-end's
// host events, plays the next script line, presents the screen when video
// memory changed, and, when nothing has happened for a while, blocks in one
// wait until the next host event or the next thing due (a picture to show,
// the clock's next second), so an idle shell does not spin a core.
//
// Components and where they live:
//   Memory       host/memory.h        the near and far heaps in 1 MB of emulated memory
//   Adapter      host/video/adapter.h the CGA/EGA/VGA adapter, its ports and the RGB renderer
//   Keyboard     host/keyboard.h      BIOS key buffer of (character, scan code) pairs
//   MouseDriver  host/mouse.h         the int 33h driver
//   Clock        host/clock.h         real or virtual time of day
//   Speaker      host/speaker.h       timer channel 2 and the port 61h gate
//   DosKernel    host/dos/kernel.h    drives, directories, find, files, over host directories
//   ProgramRunner host/exec/runner.h  4B00h: host programs on a pseudo-terminal, through libvterm
//   Frontend     host/frontend.h      headless or the SDL2 window
//   ScriptPlayer host/script.h        end-to-end scripts
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/options.h"
#include "platform/dos.h"

namespace host {

class Memory;
class Adapter;
class Keyboard;
class MouseDriver;
class Clock;
class Speaker;
class DosKernel;
class ProgramRunner;
class Frontend;
class ScriptPlayer;

// Thrown by dos_terminate through the shell's frames; caught by Machine::run.
struct ProgramExit {
  uint8_t status;
};

class Machine {
 public:
  explicit Machine(const Options& options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const Options& options() const { return options_; }
  Memory& memory() { return *memory_; }
  Adapter& adapter() { return *adapter_; }
  Keyboard& keyboard() { return *keyboard_; }
  MouseDriver& mouse() { return *mouse_; }
  Clock& clock() { return *clock_; }
  Speaker& speaker() { return *speaker_; }
  DosKernel& dos() { return *dos_; }
  ProgramRunner& runner() { return *runner_; }
  Frontend& frontend() { return *frontend_; }
  ScriptPlayer* script() { return script_.get(); }

  // Replaces the front-end (tests and the SDL start-up use this).
  void set_frontend(std::unique_ptr<Frontend> frontend);

  // The BIOS mode set: the adapter takes the mode, and the mouse driver
  // keeps its position on the new screen.
  void set_video_mode(uint8_t mode);

  // Interrupt vectors 00h-FFh as the shell sets and reads them.
  InterruptHandler vector(uint8_t number) const { return vectors_[number]; }
  void set_vector(uint8_t number, InterruptHandler handler) { vectors_[number] = handler; }
  // Raises interrupt 23h (Ctrl-Break) through the installed vector.
  void raise_break();
  // Raises interrupt 24h; returns the handler's answer in AL (3 = fail).
  uint8_t raise_critical_error(uint16_t ax, uint16_t di);

  // Called on every input poll of the shell; see the top of this file.
  // `activity` says whether the caller found something new (a key, motion).
  void poll(bool activity = false);
  // While held, polls leave the script where it is: the program runner holds
  // it while a started program is busy computing, so a script's next lines
  // wait for the program instead of racing it.
  void hold_script(bool held) { script_held_ = held; }
  // While a started program runs, its runner polls: no idle waits then.
  void set_program_running(bool running) { program_running_ = running; }
  bool program_running() const { return program_running_; }
  // Blocks for host input (used by a DOS key read that must wait).
  void wait_for_input();

  // Runs `shell_main` until it terminates; returns the exit status.
  // A script that ends while the shell still runs ends the run with status 3.
  int run(int (*shell_main)());

  // The console text the shell wrote (for tests), besides the text screen.
  const std::string& console_log() const { return console_log_; }
  void write_console(const char* text);

 private:
  Options options_;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<MouseDriver> mouse_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<DosKernel> dos_;
  std::unique_ptr<ProgramRunner> runner_;
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<ScriptPlayer> script_;
  InterruptHandler vectors_[256] = {};
  std::string console_log_;
  uint32_t quiet_polls_ = 0;
  bool running_ = false;  // inside run()
  bool script_held_ = false;
  bool program_running_ = false;
  std::chrono::steady_clock::time_point last_present_{};
  uint64_t presented_generation_ = 0;
  int idle_wait_ms() const;
};

// The machine the platform services talk to. Exactly one is attached at a
// time (the program's, or a test fixture's).
// Inline, since every platform call goes through it.
namespace detail {
extern Machine* g_machine;
[[noreturn]] void no_machine();
}  // namespace detail
inline Machine& machine() {
  if (!detail::g_machine) detail::no_machine();
  return *detail::g_machine;
}
void attach(Machine* machine);

}  // namespace host
