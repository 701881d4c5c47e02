// The adapter's default palettes, as the BIOS mode set leaves them.
#pragma once
#include <cstdint>

namespace host::video {

// The sixteen colours of the EGA default palette (and CGA text attributes).
extern const uint32_t kEgaPalette[16];
// The VGA DAC after a mode 13h set: the 16 EGA colours, 16 greys, then
// 24 hues x 3 saturations x 3 intensities, and 8 blacks.
void vga_default_palette(uint32_t out[256]);

}  // namespace host::video
