// Turning the current mode's memory into colour indexes and RGB pixels.
#include <cstring>

#include "host/video/adapter.h"

namespace host {

namespace {

// The 8x16 CP437 glyphs of the text screen, generated at build time from the
// console fonts (tools/fontconv).
constexpr uint8_t kTextFont[256 * 16] = {
#include "vga_text_font.inc"
};

// One font byte holds a row of eight pixels with bit 7 leftmost, so the masks 0x80 >> b below
// depend on this width.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The colour index of pixel `bit` (0 = leftmost) of a packed planar word.
inline uint8_t planar_index(uint32_t word, int bit) {
  // Plane p keeps this pixel at bit 8p + 7 - bit, so a shift of s + 7p lands it on bit p of the
  // index. For bit 0, s is 7 and plane 3's bit 31 moves by 28 to bit 3, worth 8.
  const int s = 7 - bit;
  return static_cast<uint8_t>(((word >> s) & 1) | ((word >> (s + 7)) & 2) |
                              ((word >> (s + 14)) & 4) | ((word >> (s + 21)) & 8));
}

}  // namespace

uint8_t Adapter::text_pixel(int x, int y) const {
  const int row = y / kCellHeight, col = x / kCellWidth, line = y % kCellHeight;
  const size_t at = static_cast<size_t>(row * kTextColumns + col) * 2;
  const uint8_t ch = b800_[at], attr = b800_[at + 1];
  bool on = (kTextFont[ch * kCellHeight + line] & (0x80 >> (x % kCellWidth))) != 0;
  // Both cursor limits are inclusive, so a start line greater than the end line shows no cursor.
  if (cursor_visible_ && row == cursor_row_ && col == cursor_col_ &&
      line >= (crtc_regs_[0x0A] & 0x1F) && line <= (crtc_regs_[0x0B] & 0x1F))
    on = true;
  // Bit 7 of the attribute is shown as a bright background, not as blink.
  return on ? (attr & 0x0F) : (attr >> 4);
}

uint8_t Adapter::pixel_index(int x, int y) const {
  // The cases below index memory without checks of their own, so this test keeps them in range.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  switch (family_) {
    case Family::Text:
      return text_pixel(x, y);
    case Family::Cga: {
      // Odd lines start at 2000h and each bank advances 80 bytes per line pair: x = 10, y = 3
      // reads byte 2000h + 80 + 1, bit 5.
      const size_t at = ((y & 1) ? 0x2000 : 0) + static_cast<size_t>(y >> 1) * 80 + (x >> 3);
      return (b800_[at] >> (7 - (x & 7))) & 1;
    }
    case Family::Planar16:
      return planar_index(planes_[static_cast<size_t>(y) * (width_ / 8) + (x >> 3)], x & 7);
    case Family::Planar2:
      // A shift of at most 7 stays in the low byte, so only plane 0 is seen.
      return (planes_[static_cast<size_t>(y) * (width_ / 8) + (x >> 3)] >> (7 - (x & 7))) & 1;
    case Family::Linear256:
      return linear_[static_cast<size_t>(y) * 320 + x];
  }
  return 0;
}

void Adapter::render(std::vector<uint32_t>& rgb) const {
  // The helpers write through a bare pointer with no bounds check, so the size must be set first.
  rgb.resize(static_cast<size_t>(width_) * height_);
  switch (family_) {
    case Family::Text: render_text(rgb.data()); break;
    case Family::Cga: render_cga(rgb.data()); break;
    case Family::Planar16:
    case Family::Planar2: render_planar(rgb.data()); break;
    case Family::Linear256: render_linear(rgb.data()); break;
  }
}

void Adapter::render_text(uint32_t* out) const {
  const int cursor_top = crtc_regs_[0x0A] & 0x1F, cursor_bottom = crtc_regs_[0x0B] & 0x1F;
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const size_t at = static_cast<size_t>(row * kTextColumns + col) * 2;
      const uint8_t ch = b800_[at], attr = b800_[at + 1];
      // Attribute 1Fh gives foreground 15 and background 1; the high nibble is used whole, as in
      // text_pixel.
      const uint32_t fg = palette_[attr & 0x0F], bg = palette_[attr >> 4];
      const bool cursor_here = cursor_visible_ && row == cursor_row_ && col == cursor_col_;
      for (int line = 0; line < kCellHeight; ++line) {
        uint8_t bits = kTextFont[ch * kCellHeight + line];
        // A full row of set bits paints the cursor in the cell's foreground colour.
        if (cursor_here && line >= cursor_top && line <= cursor_bottom) bits = 0xFF;
        uint32_t* p = out + static_cast<size_t>(row * kCellHeight + line) * width_ + col * kCellWidth;
        for (int b = 0; b < kCellWidth; ++b) p[b] = (bits & (0x80 >> b)) ? fg : bg;
      }
    }
  }
}

void Adapter::render_cga(uint32_t* out) const {
  const uint32_t off = palette_[0], on = palette_[1];
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = b800_.data() + ((y & 1) ? 0x2000 : 0) + static_cast<size_t>(y >> 1) * 80;
    for (int xb = 0; xb < 80; ++xb) {
      const uint8_t bits = row[xb];
      for (int b = 0; b < 8; ++b) *out++ = (bits & (0x80 >> b)) ? on : off;
    }
  }
}

namespace {

// Spreads the eight bits of a plane byte to the low bit of eight nibbles,
// leftmost pixel in the lowest nibble, so four lookups give eight indexes.
struct NibbleSpread {
  // Entry 80h is 00000001h and entry 01h is 10000000h, which puts the leftmost pixel in the lowest
  // nibble.
  uint32_t table[256];
  constexpr NibbleSpread() : table() {
    for (int b = 0; b < 256; ++b) {
      uint32_t v = 0;
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) v |= 1u << (4 * i);
      table[b] = v;
    }
  }
};
// Built at compile time, so it is ready before any render call.
constexpr NibbleSpread kSpread;

}  // namespace

void Adapter::render_planar(uint32_t* out) const {
  const int pitch = width_ / 8;
  const bool two_colour = family_ == Family::Planar2;
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = planes_.data() + static_cast<size_t>(y) * pitch;
    for (int xb = 0; xb < pitch; ++xb) {
      const uint32_t word = row[xb];
      if (two_colour) {
        for (int b = 0; b < 8; ++b) *out++ = palette_[(word >> (7 - b)) & 1];
      } else {
        const uint32_t* t = kSpread.table;
        // Each lookup sets only bit 0 of a nibble, so shifting by the plane number merges the four
        // without overlap. The word 80000080h has the leftmost pixel set in planes 0 and 3, and
        // its lowest nibble becomes 9.
        const uint32_t nibbles = t[word & 0xFF] | t[(word >> 8) & 0xFF] << 1 |
                                 t[(word >> 16) & 0xFF] << 2 | t[word >> 24] << 3;
        for (int b = 0; b < 8; ++b) *out++ = palette_[(nibbles >> (4 * b)) & 0x0F];
      }
    }
  }
}

void Adapter::render_linear(uint32_t* out) const {
  const uint8_t* src = linear_.data();
  // Rows lie end to end with no padding, so one loop covers the whole frame.
  const size_t n = static_cast<size_t>(width_) * height_;
  for (size_t i = 0; i < n; ++i) out[i] = palette_[src[i]];
}

}  // namespace host
