// The PC speaker: timer channel 2 (ports 42h, 43h) and the gate in port 61h.
// A tone of 1193180 / divisor Hz sounds while both gate bits are set.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace host {

class Speaker {
 public:
  static constexpr uint32_t kTimerHz = 1193180;

  void port_out(uint16_t port, uint8_t value);
  uint8_t port_in(uint16_t port) const;

  // The tone now sounding in Hz; 0 = silent.
  uint32_t tone() const { return tone_; }
  // Every change of tone, in order (tests read it).
  const std::vector<uint32_t>& tones() const { return tones_; }
  // Told about each change (the front-end plays it).
  void set_listener(std::function<void(uint32_t)> listener) { listener_ = std::move(listener); }

 private:
  void update();

  uint8_t port61_ = 0;
  uint16_t divisor_ = 0;
  bool low_byte_next_ = true;
  uint8_t low_byte_ = 0;
  uint32_t tone_ = 0;
  std::vector<uint32_t> tones_;
  std::function<void(uint32_t)> listener_;
};

}  // namespace host
