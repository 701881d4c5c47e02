#include "host/speaker.h"

namespace host {

// Port 43h selects a channel and how its count is loaded; B6h is channel 2,
// low byte then high byte, square wave. Port 42h takes the count; port 61h
// bit 0 gates the timer and bit 1 connects it to the speaker.
void Speaker::port_out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      if ((value & 0xC0) == 0x80) low_byte_next_ = true;
      return;
    case 0x42:
      if (low_byte_next_) {
        low_byte_ = value;
      } else {
        divisor_ = static_cast<uint16_t>(value << 8 | low_byte_);
        update();
      }
      low_byte_next_ = !low_byte_next_;
      return;
    case 0x61:
      port61_ = value;
      update();
      return;
    default:
      return;
  }
}

uint8_t Speaker::port_in(uint16_t port) const { return port == 0x61 ? port61_ : 0; }

void Speaker::update() {
  uint32_t hz = 0;
  if ((port61_ & 3) == 3) hz = kTimerHz / (divisor_ ? divisor_ : 0x10000u);
  if (hz == tone_) return;
  tone_ = hz;
  tones_.push_back(hz);
  if (listener_) listener_(hz);
}

}  // namespace host
