// The BIOS keyboard buffer: (character, scan code) pairs, as int 16h keeps
// them, plus the Ctrl+Break flag that DOS turns into interrupt 23h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace host {

class Keyboard {
 public:
  // The BIOS buffer holds 15 keys; a key pressed when it is full is lost
  // (the PC beeps).
  static constexpr size_t kCapacity = 15;

  // Queues a key; false when the buffer was full and the key was dropped.
  bool push(uint8_t ch, uint8_t scan);
  // Queues a key behind any number of others (tests): it moves into the
  // buffer as the program makes room, so nothing is dropped.
  void feed(uint8_t ch, uint8_t scan);
  bool has_key() const { return !buffer_.empty(); }
  // The oldest key; {0, 0} when the buffer is empty.
  std::pair<uint8_t, uint8_t> pop();
  std::pair<uint8_t, uint8_t> peek() const;
  size_t size() const { return buffer_.size(); }
  void clear() {
    buffer_.clear();
    typeahead_.clear();
    pending_scan_.reset();
  }

  // Ctrl+Break: interrupt 23h is raised on the next DOS key call.
  void press_break() {
    break_pending_ = true;
    note_press();
  }
  // A key went down on the host, whether or not it gives a PC key (Shift
  // alone gives none); push, feed and press_break count as presses too.
  // The listener (the program runner, for a screensaver) hears each.
  void note_press() {
    if (press_listener_) press_listener_();
  }
  void set_press_listener(std::function<void()> listener) { press_listener_ = std::move(listener); }
  // True once per press_break.
  bool take_break();
  bool break_pending() const { return break_pending_; }

  // The second byte of an extended key that DOS function 08h still owes
  // the program (it gave 0 first).
  std::optional<uint8_t>& pending_scan() { return pending_scan_; }

  // Keys taken out of the buffer so far (the script player waits on it).
  uint64_t keys_read() const { return keys_read_; }
  // Set by the first DOS key call: the program is up and asks for input
  // (the script player starts then, so start-up has drawn its screen).
  void mark_asked() { asked_ = true; }
  bool asked() const { return asked_; }

 private:
  void refill();

  std::deque<std::pair<uint8_t, uint8_t>> buffer_;
  std::deque<std::pair<uint8_t, uint8_t>> typeahead_;
  std::optional<uint8_t> pending_scan_;
  bool break_pending_ = false;
  std::function<void()> press_listener_;
  uint64_t keys_read_ = 0;
  bool asked_ = false;
};

}  // namespace host
