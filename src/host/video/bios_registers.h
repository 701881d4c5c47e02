// What a VGA BIOS mode set (int 10h AH=00h) leaves in the sequencer and the
// graphics controller, from the BIOS's per-mode parameter tables.
#pragma once
#include <cstdint>

namespace host::video {

struct BiosRegisters {
  uint8_t mode;
  uint8_t seq[5];  // sequencer 00h-04h: reset, clocking, map mask, character map, memory mode
  uint8_t gc[9];   // graphics controller 00h-08h: set/reset ... bit mask
};

// The values for `mode`; a mode the adapter does not know gets those of
// 0Eh, the 640x200 sixteen-colour mode it shows such modes as.
const BiosRegisters& bios_registers(uint8_t mode);

}  // namespace host::video
