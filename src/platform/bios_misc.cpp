// BIOS services besides video: the wait (int 15h) and the floppy sector
// read (int 13h).
#include <chrono>
#include <thread>

#include "host/dos/kernel.h"
#include "host/clock.h"
#include "host/machine.h"
#include "platform/bios.h"

void int15_wait(uint32_t microseconds) {
  host::Machine& m = host::machine();
  if (m.clock().is_virtual()) {
    m.clock().advance_microseconds(microseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// Only cylinder 0, head 0, sector 1 of a mapped floppy is asked for (the
// "is there a disk" check); 80h is the BIOS's "drive not ready" (time-out).
uint8_t int13_read_sector(uint8_t drive, uint8_t head, uint8_t cylinder, uint8_t sector,
                          void* buffer) {
  (void)head;
  (void)cylinder;
  (void)sector;
  constexpr uint8_t kNotReady = 0x80;
  if (drive > 1) return kNotReady;
  return host::machine().dos().read_sector(drive, buffer) ? 0 : kNotReady;
}
