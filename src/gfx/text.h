// Bitmap fonts (.FON) and text drawing.
#pragma once
#include <cstdint>

// A loaded font: the whole file in one heap block, its size in front.
struct Font {
  uint32_t size;
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

extern Font* normal_font;
extern Font* monospace_font;

enum : uint8_t { HOTKEY_MARKER = 0x11 };

// Reads a whole .FON file into `font`. A missing file leaves `font` as it
// was; false (and `font` none) when the block could not be allocated, which
// the caller reports.
bool load_font(const char* path, Font*& font);
uint8_t draw_glyph(uint8_t code, int16_t x, int16_t y, uint8_t colour, uint8_t cell_height,
                   const Font* font);
void draw_text(int16_t x, int16_t y, const char* text, uint8_t colour, uint8_t cell_height,
               uint16_t right_limit, bool monospace);

struct TextRun {
  int16_t x;         // the pen after the last character drawn
  const char* next;  // the first character not drawn (the terminator when all were)
};
TextRun draw_text_n(int16_t x, int16_t y, const char* text, uint8_t colour, uint8_t cell_height,
                    uint16_t right_limit, uint16_t max_chars);
