#include "host/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/clock.h"
#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/memory.h"
#include "host/mouse.h"
#include "host/script.h"
#include "host/speaker.h"

#include "host/dos/kernel.h"
#include "host/exec/runner.h"
#include "host/video/adapter.h"

namespace host {

namespace {


// Polls in a row with nothing new before the machine waits.
constexpr uint32_t kQuietPolls = 64;
// The front-end sees at most this many pictures a second.
constexpr auto kPresentInterval = std::chrono::milliseconds(16);

// Unwinds the shell's frames when the script has run out while the shell is
// still running (the shell keeps nothing that needs destructors).
struct ScriptEnded {};

// The vectors DOS itself has before the program sets its own: Ctrl-Break
// ends the program (with status 3, the status of an unfinished run), and a
// critical error fails the call.
void default_break_handler(InterruptFrame&) { throw ProgramExit{3}; }
void default_critical_handler(InterruptFrame& frame) { frame.set_al(3); }

}  // namespace

namespace detail {
Machine* g_machine = nullptr;
void no_machine() {
  std::fprintf(stderr, "orvandel: no machine attached\n");
  std::abort();
}
}  // namespace detail

void attach(Machine* m) { detail::g_machine = m; }

Machine::Machine(const Options& options) : options_(options) {
  memory_ = std::make_unique<Memory>(options.near_heap, options.far_heap);
  keyboard_ = std::make_unique<Keyboard>();
  mouse_ = std::make_unique<MouseDriver>(!options.no_mouse);
  clock_ = std::make_unique<Clock>();
  if (options.clock) {
    if (auto t = Clock::parse(*options.clock)) clock_->set(*t);
  }
  speaker_ = std::make_unique<Speaker>();
  speaker_->set_listener([this](uint32_t hz) {
    if (frontend_) frontend_->tone(hz);
  });
  adapter_ = std::make_unique<Adapter>();
  mouse_->set_screen_size_source([this] {
    return std::pair<int, int>{adapter_->width(), adapter_->height()};
  });
  dos_ = std::make_unique<DosKernel>(*this);
  runner_ = std::make_unique<ProgramRunner>(*this);
  frontend_ = make_headless_frontend();
  if (!options.script.empty()) script_ = ScriptPlayer::load_file(options.script);
  vectors_[0x23] = default_break_handler;
  vectors_[0x24] = default_critical_handler;
}

Machine::~Machine() {
  if (detail::g_machine == this) detail::g_machine = nullptr;
}

void Machine::set_frontend(std::unique_ptr<Frontend> frontend) { frontend_ = std::move(frontend); }

void Machine::set_video_mode(uint8_t mode) {
  adapter_->set_mode(mode);
  mouse_->screen_changed();
}

void Machine::raise_break() {
  InterruptFrame frame{};
  InterruptHandler handler = vectors_[0x23] ? vectors_[0x23] : default_break_handler;
  handler(frame);
}

uint8_t Machine::raise_critical_error(uint16_t ax, uint16_t di) {
  InterruptFrame frame{};
  frame.ax = ax;
  frame.di = di;
  InterruptHandler handler = vectors_[0x24] ? vectors_[0x24] : default_critical_handler;
  handler(frame);
  return frame.al();
}

// Waiting is for people: a script has nobody to wait for, and a headless
// run on a virtual clock nothing to wait for, so they run flat out.
static bool may_wait(const Clock& clock, bool scripted, bool headless) {
  return !scripted && !(clock.is_virtual() && headless);
}

// The wait of an idle machine: until host input, or the next thing due
// without it, whichever comes first. A picture drawn since the last one was
// shown is due when the present interval is over; on a real clock the next
// second is due, since the shell's clock and its idle count move then. -1:
// nothing is due.
int Machine::idle_wait_ms() const {
  int ms = -1;
  if (adapter_->generation() != presented_generation_) {
    auto left = kPresentInterval - (std::chrono::steady_clock::now() - last_present_);
    ms = static_cast<int>(std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
  }
  const int second = clock_->ms_to_next_second();
  if (second >= 0 && (ms < 0 || second + 1 < ms)) ms = second + 1;
  return ms;
}

void Machine::poll(bool activity) {
  if (frontend_ && frontend_->pump(*this)) activity = true;
  if (script_ && !script_held_) {
    if (script_->step(*this)) activity = true;
    if (script_->finished() && running_) throw ScriptEnded{};
  }
  auto now = std::chrono::steady_clock::now();
  if (frontend_ && now - last_present_ >= kPresentInterval) {
    last_present_ = now;
    presented_generation_ = adapter_->generation();
    frontend_->present(*adapter_);
  }
  if (activity) {
    quiet_polls_ = 0;
    return;
  }
  // A started program's runner paces itself on the program's terminal.
  if (++quiet_polls_ >= kQuietPolls && frontend_ && !program_running_ &&
      may_wait(*clock_, script_ != nullptr, options_.headless)) {
    frontend_->wait(idle_wait_ms());
    quiet_polls_ = 0;  // passes of the shell to take in what the wait brought
  }
}

void Machine::wait_for_input() {
  if (quiet_polls_ < kQuietPolls) quiet_polls_ = kQuietPolls;
  poll(false);
}

void Machine::write_console(const char* text) {
  console_log_ += text;
  // The console is a text-mode stream, as DOS's C library writes it: a line
  // feed is a carriage return and a line feed, so the next line starts at
  // its first column.
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') adapter_->teletype('\r');
    adapter_->teletype(static_cast<uint8_t>(*p));
  }
}

int Machine::run(int (*shell_main)()) {
  running_ = true;
  int status = 0;
  try {
    status = shell_main();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const ScriptEnded&) {
    running_ = false;
    std::fprintf(stderr, "script: the script ended while the shell was still running\n");
    return 3;
  } catch (const ScriptError& error) {
    running_ = false;
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  running_ = false;
  if (script_ && script_->has_unplayed_lines(*this)) {
    std::fprintf(stderr, "script:%d: the shell ended before this line was played\n",
                 script_->first_unplayed_line(*this));
    return 3;
  }
  return status;
}

}  // namespace host
