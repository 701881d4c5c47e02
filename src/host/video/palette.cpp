#include "host/video/palette.h"

namespace host::video {

const uint32_t kEgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// DAC values are six bits; widen so that 63 gives 255.
uint32_t dac(uint8_t r, uint8_t g, uint8_t b) {
  auto wide = [](uint8_t v) -> uint32_t { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  return (wide(r) << 16) | (wide(g) << 8) | wide(b);
}

// One ring of 24 hues running blue, magenta, red, yellow, green, cyan and back
// towards blue, between a low and a high component value with three steps in
// between.
void hue_ring(const uint8_t steps[5], uint32_t* out) {
  const uint8_t lo = steps[0], hi = steps[4];
  int n = 0;
  // Blue to magenta: red rises.
  for (int i = 0; i < 4; ++i) out[n++] = dac(steps[i], lo, hi);
  // Magenta to red: blue falls.
  for (int i = 0; i < 4; ++i) out[n++] = dac(hi, lo, steps[4 - i]);
  // Red to yellow: green rises.
  for (int i = 0; i < 4; ++i) out[n++] = dac(hi, steps[i], lo);
  // Yellow to green: red falls.
  for (int i = 0; i < 4; ++i) out[n++] = dac(steps[4 - i], hi, lo);
  // Green to cyan: blue rises.
  for (int i = 0; i < 4; ++i) out[n++] = dac(lo, hi, steps[i]);
  // Cyan to blue: green falls.
  for (int i = 0; i < 4; ++i) out[n++] = dac(lo, steps[4 - i], hi);
}

}  // namespace

void vga_default_palette(uint32_t out[256]) {
  for (int i = 0; i < 16; ++i) out[i] = kEgaPalette[i];
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) out[16 + i] = dac(greys[i], greys[i], greys[i]);
  // Intensity high, medium, low; each with high, medium and low saturation.
  static const uint8_t rings[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  for (int r = 0; r < 9; ++r) hue_ring(rings[r], out + 32 + 24 * r);
  for (int i = 248; i < 256; ++i) out[i] = 0;
}

}  // namespace host::video
