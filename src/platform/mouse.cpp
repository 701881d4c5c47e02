// The int 33h functions the shell uses. Each is an input poll.
#include "host/machine.h"
#include "host/mouse.h"
#include "platform/bios.h"

uint16_t int33_reset(uint16_t* buttons) {
  host::Machine& m = host::machine();
  m.poll();
  return m.mouse().reset(buttons);
}

void int33_motion(int16_t* dx, int16_t* dy) {
  host::Machine& m = host::machine();
  m.poll();
  if (!m.mouse().installed()) {
    *dx = *dy = 0;
    return;
  }
  m.mouse().motion(dx, dy);
}

uint16_t int33_buttons() {
  host::Machine& m = host::machine();
  m.poll();
  return m.mouse().buttons();
}
