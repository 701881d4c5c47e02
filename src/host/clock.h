// Time of day: the host's local time, or a virtual clock that only moves
// when it is set or advanced (scripts, tests, --clock).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct CivilTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 2;  // 0 = Sunday (1 Jan 1980 was a Tuesday)
};

class Clock {
 public:
  // "YYYY-MM-DD HH:MM:SS" with a real calendar date; null otherwise.
  static std::optional<CivilTime> parse(std::string_view text);

  bool is_virtual() const { return virtual_us_.has_value(); }
  // Switches to virtual time at `time` (its weekday is recomputed).
  void set(const CivilTime& time);
  // Moves virtual time on; on a real clock this switches to virtual time
  // first, starting from now.
  void advance(int64_t seconds);
  // The same in microseconds (the BIOS wait on a virtual clock).
  void advance_microseconds(int64_t microseconds);
  CivilTime now() const;
  // Milliseconds until the real clock's next whole second; -1 on a virtual
  // clock, which moves only when told to.
  int ms_to_next_second() const;

 private:
  std::optional<int64_t> virtual_us_;  // microseconds since 1970, civil
};

}  // namespace host
