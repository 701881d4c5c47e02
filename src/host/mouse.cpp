/*
 * Turns host pointer and button input into the state that the driver calls read. Relative motion
 * changes the position and the counters at once, while an absolute position waits in `target_`
 * until motion() applies it and counts the clamped difference. Button changes queue in `latched_`,
 * and each buttons() call takes one off; the press and release logs are kept apart from that
 * queue.
 */
#include "host/mouse.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace host {

std::pair<int, int> MouseDriver::screen_size() const {
  if (screen_size_) {
    // A source that answers with a zero or negative size is ignored, which keeps the upper bounds
    // in clamped() from falling below 0.
    auto [w, h] = screen_size_();
    if (w > 0 && h > 0) return {w, h};
  }
  return {640, 200};
}

std::pair<int, int> MouseDriver::clamped(int x, int y) const {
  auto [w, h] = screen_size();
  return {std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)};
}

void MouseDriver::clamp_position() { std::tie(x_, y_) = clamped(x_, y_); }

std::pair<int, int> MouseDriver::host_position() const {
  if (target_) return clamped(target_->first, target_->second);
  return {x_, y_};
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
  // A waiting seamless position is dropped, or the next motion() would jump back to it and reset()
  // would restore it.
  target_.reset();
  host_.reset();
  // The counters get the whole step even when the position is stopped at an edge: at x 639 of 640,
  // a dx of 5 counts 5 and x stays 639.
  add_motion(dx, dy);
  x_ += dx;
  y_ += dy;
  clamp_position();
  tell({Event::Kind::kMove, 0, x_, y_, 0});
}

void MouseDriver::move_to(int x, int y) {
  target_ = host_ = {x, y};
  auto [cx, cy] = clamped(x, y);
  tell({Event::Kind::kMove, 0, cx, cy, 0});
}

void MouseDriver::set_buttons(uint16_t bits) {
  bits &= 3;
  // Compared with the newest latched state, not with what the last buttons() call returned.
  const uint16_t before = button_bits();
  if (bits == before) return;
  if (latched_.size() >= kLatchLimit) latched_.pop_front();
  latched_.push_back(bits);
  auto [x, y] = host_position();
  for (int b = 0; b < kButtonCount; ++b) {
    const uint16_t bit = static_cast<uint16_t>(1 << b);
    if ((bits & bit) == (before & bit)) continue;
    const bool pressed = bits & bit;
    ButtonLog& log = pressed ? presses_[b] : releases_[b];
    if (log.count < std::numeric_limits<uint16_t>::max()) ++log.count;
    log.x = static_cast<int16_t>(x);
    log.y = static_cast<int16_t>(y);
    tell({pressed ? Event::Kind::kPress : Event::Kind::kRelease, b, x, y, 0});
  }
}

void MouseDriver::wheel(int steps) {
  if (steps == 0) return;
  auto [x, y] = host_position();
  tell({Event::Kind::kWheel, 0, x, y, steps});
}

void MouseDriver::screen_changed() {
  // The shell clamps its own pointer when it adds the next report: the
  // shift of the clamp is reported as motion, so that its sum and the
  // driver's position stay the same whether or not the host pointer moves
  // before that report.
  const int old_x = x_, old_y = y_;
  clamp_position();
  add_motion(x_ - old_x, y_ - old_y);
  if (!latched_.empty()) {
    // A button still held stays down for the next read; only the steps leading there are dropped.
    reported_ = latched_.back();
    latched_.clear();
  }
}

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
  // The host pointer is still where it was: the next report brings the
  // driver there.
  if (host_) target_ = host_;
  // Must come before the clear, because button_bits() takes the newest state from the queue.
  reported_ = button_bits();
  latched_.clear();
  for (ButtonLog& log : presses_) log = {};
  for (ButtonLog& log : releases_) log = {};
  if (buttons) *buttons = kButtonCount;
  return 0xFFFF;
}

void MouseDriver::motion(int16_t* dx, int16_t* dy) {
  ++reads_;
  ++motion_reads_;
  if (target_) {
    int old_x = x_, old_y = y_;
    // With x at 160 and a target of 700 on a screen 640 wide, x becomes 639 and the counter gains
    // 479.
    std::tie(x_, y_) = clamped(target_->first, target_->second);
    target_.reset();
    add_motion(x_ - old_x, y_ - old_y);
  }
  if (dx) *dx = static_cast<int16_t>(count_x_);
  if (dy) *dy = static_cast<int16_t>(count_y_);
  count_x_ = count_y_ = 0;
}

uint16_t MouseDriver::buttons() {
  ++reads_;
  if (!installed_) return 0;
  if (!latched_.empty()) {
    reported_ = latched_.front();
    latched_.pop_front();
  }
  return reported_;
}

uint16_t MouseDriver::button_info(ButtonLog (&log)[kButtonCount], uint16_t button,
                                  uint16_t* count, int16_t* x, int16_t* y) {
  ++reads_;
  // Copied before the count is cleared. The logged position stays, so a later call with a count of
  // 0 still gives the last place.
  ButtonLog entry = installed_ && button < kButtonCount ? log[button] : ButtonLog{};
  if (installed_ && button < kButtonCount) log[button].count = 0;
  if (count) *count = entry.count;
  if (x) *x = entry.x;
  if (y) *y = entry.y;
  // The state is the one buttons() gave last; unread changes stay queued.
  return installed_ ? reported_ : 0;
}

uint16_t MouseDriver::press_info(uint16_t button, uint16_t* count, int16_t* x, int16_t* y) {
  return button_info(presses_, button, count, x, y);
}

uint16_t MouseDriver::release_info(uint16_t button, uint16_t* count, int16_t* x, int16_t* y) {
  return button_info(releases_, button, count, x, y);
}

}  // namespace host
