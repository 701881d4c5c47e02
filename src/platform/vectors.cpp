// DOS 35h / 25h: the interrupt vectors the machine raises (23h, 24h).
#include "host/machine.h"
#include "platform/dos.h"

InterruptHandler dos_get_vector(uint8_t number) { return host::machine().vector(number); }

void dos_set_vector(uint8_t number, InterruptHandler handler) {
  host::machine().set_vector(number, handler);
}
