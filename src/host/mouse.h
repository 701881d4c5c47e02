// The int 33h mouse driver: position, motion counters and buttons.
//
// The driver keeps its own position in screen pixels of the current mode,
// clamped to the mode's size. Reports are motion counters in mickeys since
// the last read (one mickey per pixel). Two ways to feed it:
//   seamless (default): move_to() with the host pointer's position mapped
//     into the screen; the next report brings the driver there, so the
//     shell's pointer follows the host's.
//   captured: move_relative() with raw host motion (also a script's
//     mouse-move).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace host {

class MouseDriver {
 public:
  static constexpr uint16_t kButtonCount = 2;
  static constexpr int kResetX = 160;
  static constexpr int kResetY = 100;

  explicit MouseDriver(bool installed = true) : installed_(installed) {}

  bool installed() const { return installed_; }
  // The current mode's screen size in pixels; asked for on every move so
  // that clamping follows mode changes. Defaults to 640 x 200.
  void set_screen_size_source(std::function<std::pair<int, int>()> source) {
    screen_size_ = std::move(source);
  }

  // Host side.
  void move_relative(int dx, int dy);
  void move_to(int x, int y);
  void set_buttons(uint16_t bits) { buttons_ = bits & 3; }

  // Driver functions. 0000h: AX (FFFFh installed, 0 none) and BX buttons.
  uint16_t reset(uint16_t* buttons);
  // 000Bh: counters since the last call, then cleared.
  void motion(int16_t* dx, int16_t* dy);
  // 0003h: bit 0 left, bit 1 right.
  uint16_t buttons();

  int x() const { return x_; }
  int y() const { return y_; }
  uint16_t button_bits() const { return buttons_; }
  // Driver calls made so far (the script player waits on them).
  uint64_t reads() const { return reads_; }
  uint64_t motion_reads() const { return motion_reads_; }

 private:
  std::pair<int, int> screen_size() const;
  void clamp_position();
  void add_motion(int dx, int dy);

  bool installed_;
  std::function<std::pair<int, int>()> screen_size_;
  int x_ = kResetX, y_ = kResetY;
  int32_t count_x_ = 0, count_y_ = 0;
  std::optional<std::pair<int, int>> target_;
  uint16_t buttons_ = 0;
  uint64_t reads_ = 0;
  uint64_t motion_reads_ = 0;
};

}  // namespace host
