// DOS date and time (2Ah, 2Ch). Reading the time is an input poll: the
// shell's idle count and clock read it on every pass of the main loop.
#include "host/clock.h"
#include "host/machine.h"
#include "platform/dos.h"

DosTime dos_get_time() {
  host::Machine& m = host::machine();
  m.poll();
  host::CivilTime t = m.clock().now();
  return {static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
          static_cast<uint8_t>(t.second), static_cast<uint8_t>(t.hundredths)};
}

DosDate dos_get_date() {
  host::CivilTime t = host::machine().clock().now();
  return {static_cast<uint16_t>(t.year), static_cast<uint8_t>(t.month), static_cast<uint8_t>(t.day),
          static_cast<uint8_t>(t.weekday)};
}
