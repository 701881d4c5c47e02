// The shared test fixture: a headless virtual PC with a virtual clock and a
// temporary host directory as drive C:, which is also the current directory
// (so "SETUP.INI" and "C:\\SETUP.INI" name host_path("SETUP.INI")).
//
// Derive from MachineTest and override `configure` to change the machine's
// options before it is built (no mouse, small heaps, more drives):
//
//   class NoMouseTest : public MachineTest {
//     void configure(host::Options& o) override { o.no_mouse = true; }
//   };
//
// SetUp puts every global of the shell back to its start value
// (shell_reset()); call set_video_mode() for a screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/video.h"
#include "host/clock.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "host/memory.h"
#include "host/mouse.h"
#include "host/options.h"

namespace testing_support {

// Makes and removes a fresh directory under the system's temporary one.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The fixed start of the virtual clock: Wednesday 15 June 1994, 09:30:00.
inline constexpr const char* kFixtureClock = "1994-06-15 09:30:00";

}  // namespace testing_support

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Adjusts the options before the machine is built; the defaults are
  // headless, virtual clock at kFixtureClock, C: = the temporary directory.
  virtual void configure(host::Options& options) { (void)options; }

  host::Machine& machine() { return *machine_; }
  host::Memory& memory() { return machine_->memory(); }
  host::Keyboard& keyboard() { return machine_->keyboard(); }
  host::MouseDriver& mouse_driver() { return machine_->mouse(); }
  host::Clock& clock() { return machine_->clock(); }

  // Files in the temporary C: drive. `name` is relative, with '/' between
  // directories; write_file creates the directories it needs.
  std::filesystem::path host_path(std::string_view name) const;
  void write_file(std::string_view name, std::string_view content);
  std::string read_file(std::string_view name) const;  // "" when missing
  bool file_exists(std::string_view name) const;
  void make_dir(std::string_view name);
  void remove_file(std::string_view name);

  // The shell's video mode through its own set_video_mode (gfx).
  void set_video_mode(uint8_t mode) { ::set_video_mode(mode); }

  // Keys through the keymap ("a", "ENTER", "ALT+F4"); fails the test on an
  // unknown name. `type` queues each character of `text`. Any number of
  // keys may be queued: they enter the 15-key BIOS buffer as it empties.
  void press(std::string_view key_name);
  void type(std::string_view text);

  // The mouse, as the host would move it. The shell sees these on its next
  // poll of the driver.
  void mouse_to(int x, int y) { machine_->mouse().move_to(x, y); }
  void mouse_move(int dx, int dy) { machine_->mouse().move_relative(dx, dy); }
  void mouse_down(bool right = false);
  void mouse_up(bool right = false);

  // The colour index the adapter reads at a pixel of the current mode, and
  // the 80 x 25 text screen as 25 lines.
  uint8_t pixel(int x, int y);
  std::string text_screen();

  // Runs `n` input polls of the machine (as the shell's idle loop would).
  void run_polls(int n);

  // Advances the virtual clock.
  void advance_clock(int seconds) { machine_->clock().advance(seconds); }

  // Failure injection: the n-th allocation from now fails (0 disarms).
  void fail_allocation_after(unsigned n) { host::Memory::fail_after(n); }
  // Live blocks on both heaps (compare before and after to find leaks).
  size_t live_blocks() const;

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<host::Machine> machine_;
};
