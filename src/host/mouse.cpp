#include "host/mouse.h"

#include <algorithm>
#include <limits>

namespace host {

std::pair<int, int> MouseDriver::screen_size() const {
  if (screen_size_) {
    auto [w, h] = screen_size_();
    if (w > 0 && h > 0) return {w, h};
  }
  return {640, 200};
}

void MouseDriver::clamp_position() {
  auto [w, h] = screen_size();
  x_ = std::clamp(x_, 0, w - 1);
  y_ = std::clamp(y_, 0, h - 1);
}

// The counters are 16-bit in the driver; they saturate rather than wrap, so
// a long unread motion cannot turn round.
void MouseDriver::add_motion(int dx, int dy) {
  constexpr int32_t lo = std::numeric_limits<int16_t>::min();
  constexpr int32_t hi = std::numeric_limits<int16_t>::max();
  count_x_ = std::clamp<int32_t>(count_x_ + dx, lo, hi);
  count_y_ = std::clamp<int32_t>(count_y_ + dy, lo, hi);
}

void MouseDriver::move_relative(int dx, int dy) {
  target_.reset();
  add_motion(dx, dy);
  x_ += dx;
  y_ += dy;
  clamp_position();
}

void MouseDriver::move_to(int x, int y) { target_ = {x, y}; }

uint16_t MouseDriver::reset(uint16_t* buttons) {
  ++reads_;
  if (!installed_) {
    if (buttons) *buttons = 0;
    return 0;
  }
  x_ = kResetX;
  y_ = kResetY;
  clamp_position();
  count_x_ = count_y_ = 0;
  // A seamless target stays: the host pointer is still where it was, and
  // the next report brings the driver there.
  if (buttons) *buttons = kButtonCount;
  return 0xFFFF;
}

void MouseDriver::motion(int16_t* dx, int16_t* dy) {
  ++reads_;
  ++motion_reads_;
  if (target_) {
    int old_x = x_, old_y = y_;
    x_ = target_->first;
    y_ = target_->second;
    clamp_position();
    target_.reset();
    add_motion(x_ - old_x, y_ - old_y);
  }
  if (dx) *dx = static_cast<int16_t>(count_x_);
  if (dy) *dy = static_cast<int16_t>(count_y_);
  count_x_ = count_y_ = 0;
}

uint16_t MouseDriver::buttons() {
  ++reads_;
  return installed_ ? buttons_ : 0;
}

}  // namespace host
