/*
 * Fed keys wait in an unbounded queue behind the bounded buffer that push fills and pop empties.
 */
#include "host/keyboard.h"

namespace host {

bool Keyboard::push(uint8_t ch, uint8_t scan) {
  // Even a key dropped below counts as a press.
  note_press();
  if (buffer_.size() >= kCapacity) return false;
  buffer_.emplace_back(ch, scan);
  return true;
}

void Keyboard::feed(uint8_t ch, uint8_t scan) {
  note_press();
  typeahead_.emplace_back(ch, scan);
  refill();
}

void Keyboard::refill() {
  while (!typeahead_.empty() && buffer_.size() < kCapacity) {
    buffer_.push_back(typeahead_.front());
    typeahead_.pop_front();
  }
}

std::pair<uint8_t, uint8_t> Keyboard::pop() {
  if (buffer_.empty()) return {0, 0};
  auto key = buffer_.front();
  buffer_.pop_front();
  ++keys_read_;
  // Refilling at once keeps the buffer full while fed keys wait, so push refuses a key instead of
  // letting it overtake them.
  refill();
  return key;
}

std::pair<uint8_t, uint8_t> Keyboard::peek() const {
  return buffer_.empty() ? std::pair<uint8_t, uint8_t>{0, 0} : buffer_.front();
}

bool Keyboard::take_break() {
  bool pending = break_pending_;
  break_pending_ = false;
  return pending;
}

}  // namespace host
