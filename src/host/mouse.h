// The int 33h mouse driver: position, motion counters and buttons.
//
// The driver keeps its own position in screen pixels of the current mode,
// clamped to the mode's size, on every move and on every mode set. Reports
// are motion counters in mickeys since the last read (one mickey per
// pixel). Two ways to feed it:
//   seamless (default): move_to() with the host pointer's position mapped
//     into the screen; the next report brings the driver there, so the
//     shell's pointer follows the host's. The driver remembers that
//     position, so after a reset the next report brings it back there.
//   captured: move_relative() with raw host motion (also a script's
//     mouse-move).
//
// Buttons are events, as int 33h keeps them: every change the host reports
// is latched in order, so a press and its release that arrive together are
// read as down by one 0003h call and as up by the next; 0005h and 0006h
// count presses and releases per button with the position of the last one.
// A mode set drops the changes nobody has read (they belonged to the screen
// that is gone, typically to a program on the text screen).
//
// A listener (the program runner's terminal) hears every move, button
// change and wheel step as it happens, with the host pointer's position.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace host {

class MouseDriver {
 public:
  static constexpr uint16_t kButtonCount = 2;
  static constexpr int kResetX = 160;
  static constexpr int kResetY = 100;
  // Unread button changes kept at most; older ones are dropped first.
  static constexpr size_t kLatchLimit = 32;

  struct Event {
    enum class Kind { kMove, kPress, kRelease, kWheel };
    Kind kind;
    int button;  // 0 left, 1 right (press and release)
    int x, y;    // the host pointer in screen pixels
    int wheel;   // steps, positive towards the user (wheel only)
  };
  using Listener = std::function<void(const Event&)>;

  explicit MouseDriver(bool installed = true) : installed_(installed) {}

  bool installed() const { return installed_; }
  // The current mode's screen size in pixels; asked for on every move so
  // that clamping follows mode changes. Defaults to 640 x 200.
  void set_screen_size_source(std::function<std::pair<int, int>()> source) {
    screen_size_ = std::move(source);
  }
  void set_listener(Listener listener) { listener_ = std::move(listener); }

  // Host side.
  void move_relative(int dx, int dy);
  void move_to(int x, int y);
  // The host pointer where it is, mapped anew (the picture changed size):
  // like move_to, but nobody moved it, so the listener is not told.
  void place(int x, int y) { target_ = host_ = {x, y}; }
  void set_buttons(uint16_t bits);
  void wheel(int steps);
  // A mode set: the position is clamped to the new screen at once.
  void screen_changed();

  // Driver functions. 0000h: AX (FFFFh installed, 0 none) and BX buttons.
  uint16_t reset(uint16_t* buttons);
  // 000Bh: counters since the last call, then cleared.
  void motion(int16_t* dx, int16_t* dy);
  // 0003h: bit 0 left, bit 1 right; the oldest unread change first.
  uint16_t buttons();
  // 0005h / 0006h for button 0 (left) or 1 (right): the button state (AX),
  // the presses (releases) since the last such call, and where the last one
  // happened. The count is cleared by the call.
  uint16_t press_info(uint16_t button, uint16_t* count, int16_t* x, int16_t* y);
  uint16_t release_info(uint16_t button, uint16_t* count, int16_t* x, int16_t* y);

  int x() const { return x_; }
  int y() const { return y_; }
  // The host's button state as last reported (what the next change starts
  // from), whether or not the shell has read it yet.
  uint16_t button_bits() const { return latched_.empty() ? reported_ : latched_.back(); }
  // Where the host pointer is, in screen pixels of the current mode.
  std::pair<int, int> host_position() const;
  // Driver calls made so far (the script player waits on them).
  uint64_t reads() const { return reads_; }
  uint64_t motion_reads() const { return motion_reads_; }

 private:
  struct ButtonLog {
    uint16_t count = 0;
    int16_t x = 0, y = 0;
  };
  std::pair<int, int> screen_size() const;
  std::pair<int, int> clamped(int x, int y) const;
  void clamp_position();
  void add_motion(int dx, int dy);
  void tell(const Event& event) {
    if (listener_) listener_(event);
  }
  uint16_t button_info(ButtonLog (&log)[kButtonCount], uint16_t button, uint16_t* count,
                       int16_t* x, int16_t* y);

  bool installed_;
  std::function<std::pair<int, int>()> screen_size_;
  Listener listener_;
  int x_ = kResetX, y_ = kResetY;
  int32_t count_x_ = 0, count_y_ = 0;
  std::optional<std::pair<int, int>> target_;  // a seamless position not yet reported
  std::optional<std::pair<int, int>> host_;    // the last seamless position
  uint16_t reported_ = 0;                      // the state 0003h gave last
  std::deque<uint16_t> latched_;               // changes not read yet, oldest first
  ButtonLog presses_[kButtonCount], releases_[kButtonCount];
  uint64_t reads_ = 0;
  uint64_t motion_reads_ = 0;
};

}  // namespace host
