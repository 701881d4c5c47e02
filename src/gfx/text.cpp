// Bitmap fonts and text drawing.
//
// A .FON file is a run of glyph records for codes 33..254, each a width
// class W (1, 2, 4 or 8) and cell_height * W / 8 bitmap bytes; a byte holds
// 8 / W rows of W pixels, bit 7 first. There is no index: a glyph is found
// by walking the records from the start, as the font format intends, and
// drawn in one colour over whatever is underneath. The walk's results depend
// on the cell height, so they are kept per font and height in a small index
// outside the heaps, made on the first draw and dropped whenever load_font
// stores a font (a new font may sit where an old one was).
#include "gfx/text.h"

#include "gfx/draw.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "platform/memory.h"

Font* normal_font = nullptr;
Font* monospace_font = nullptr;

namespace {

enum : uint8_t { FIRST_CODE = 33, RECORD_COUNT = 222 };
enum : int16_t { SPACE_ADVANCE = 4, MONO_ADVANCE = 9, TAB_ADVANCE = 30 };

// The advance of a glyph from its width class and the columns it inks
// (`columns`: the OR of all rows, column 0 in the class's top bit).
uint8_t advance_for(uint8_t w, uint8_t columns) {
  switch (w) {
    case 1: return 2;
    case 2: return 3;
    case 4: return (columns & 0x1) ? 5 : 4;
    case 8: return (columns & 0x1) ? 9 : (columns & 0x2) ? 8 : 7;
    default: return 0;
  }
}

// Draws one record's bitmap and returns the OR of its rows (W bits each).
uint8_t draw_bitmap(const uint8_t* bits, uint16_t n, uint8_t w, int16_t x, int16_t y,
                    uint8_t colour) {
  const uint8_t rows_per_byte = static_cast<uint8_t>(8 / w);
  const uint8_t mask = static_cast<uint8_t>((1u << w) - 1);
  uint8_t columns = 0;
  for (uint16_t i = 0; i < n; ++i) {
    for (uint8_t k = 0; k < rows_per_byte; ++k) {
      const uint8_t row = static_cast<uint8_t>((bits[i] >> (8 - w * (k + 1))) & mask);
      if (!row) continue;
      columns |= row;
      const uint16_t py = static_cast<uint16_t>(y + i * rows_per_byte + k);
      put_pixel_row(static_cast<uint16_t>(x), py, static_cast<uint8_t>(row << (8 - w)), colour);
    }
  }
  return columns;
}

// Where each record starts, as the walk from the start of the file finds it
// for one cell height; kPastEnd for a record the walk never reaches.
struct GlyphIndex {
  const Font* font = nullptr;
  uint8_t cell_height = 0;
  uint32_t at[RECORD_COUNT] = {};
};
constexpr uint32_t kPastEnd = 0xFFFFFFFF;
// The normal and the fixed-pitch font, each at the height of two modes.
constexpr int kIndexSlots = 4;
GlyphIndex g_index[kIndexSlots];
int g_next_slot = 0;

const GlyphIndex& index_for(const Font* font, uint8_t cell_height) {
  for (const GlyphIndex& g : g_index)
    if (g.font == font && g.cell_height == cell_height) return g;
  GlyphIndex& g = g_index[g_next_slot];
  g_next_slot = (g_next_slot + 1) % kIndexSlots;
  g.font = font;
  g.cell_height = cell_height;
  const uint8_t* data = font->data();
  uint32_t at = 0;
  for (uint8_t k = 0; k < RECORD_COUNT; ++k) {
    if (at >= font->size) {
      g.at[k] = kPastEnd;
      continue;
    }
    g.at[k] = at;
    at += 1u + static_cast<uint16_t>(cell_height * data[at] / 8);
  }
  return g;
}

void forget_glyph_indexes() {
  for (GlyphIndex& g : g_index) g = GlyphIndex{};
  g_next_slot = 0;
}

}  // namespace

bool load_font(const char* path, Font*& font) {
  DosFile* file = dos_fopen(path, "rb");
  if (!file) return true;
  uint32_t size = 0;
  while (dos_fgetc(file) != DOS_EOF) ++size;
  dos_rewind(file);
  Font* block = static_cast<Font*>(mem_calloc(sizeof(Font) + size));
  if (!block) {
    dos_fclose(file);
    font = nullptr;
    return false;
  }
  block->size = static_cast<uint32_t>(dos_fread(block->data(), 1, size, file));
  dos_fclose(file);
  font = block;
  forget_glyph_indexes();
  return true;
}

uint8_t draw_glyph(uint8_t code, int16_t x, int16_t y, uint8_t colour, uint8_t cell_height,
                   const Font* font) {
  if (!font) return 0;
  const uint8_t index = static_cast<uint8_t>(code - FIRST_CODE);
  if (index >= RECORD_COUNT) return 0;
  uint32_t at = index_for(font, cell_height).at[index];
  if (at == kPastEnd) return 0;
  const uint8_t* data = font->data();
  const uint8_t w = data[at];
  const uint16_t n = static_cast<uint16_t>(cell_height * w / 8);
  ++at;
  if (w != 1 && w != 2 && w != 4 && w != 8) return 0;
  if (font->size - at < n) return 0;  // a record cut off by the end of the file
  return advance_for(w, draw_bitmap(data + at, n, w, x, y, colour));
}

void draw_text(int16_t x, int16_t y, const char* text, uint8_t colour, uint8_t cell_height,
               uint16_t right_limit, bool monospace) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (;;) {
    const uint8_t c = *p;
    if (c == ' ') {
      x = static_cast<int16_t>(x + (monospace ? MONO_ADVANCE : SPACE_ADVANCE));
    } else if (c == '\t') {
      x = static_cast<int16_t>(x + TAB_ADVANCE);
    } else if (c == HOTKEY_MARKER) {
      ++p;
      const uint8_t advance = draw_glyph(*p, x, y, colour, cell_height, normal_font);
      // No underline under nothing (a marker at the end, or a code without a glyph).
      if (advance) {
        const int16_t row = static_cast<int16_t>(y + cell_height - 1);
        draw_line(x, row, static_cast<int16_t>(x + advance - 2), row, colour);
      }
      x = static_cast<int16_t>(x + advance);
    } else if (monospace) {
      draw_glyph(c, x, y, colour, cell_height, monospace_font);
      x = static_cast<int16_t>(x + MONO_ADVANCE);
    } else {
      x = static_cast<int16_t>(x + draw_glyph(c, x, y, colour, cell_height, normal_font));
    }
    if (*p == 0) return;
    if (static_cast<uint16_t>(x + 8) >= right_limit) return;
    ++p;
  }
}

TextRun draw_text_n(int16_t x, int16_t y, const char* text, uint8_t colour, uint8_t cell_height,
                    uint16_t right_limit, uint16_t max_chars) {
  if (max_chars == 0) max_chars = 65535;
  const char* p = text;
  if (*p == 0) return {x, p};
  uint16_t drawn = 0;
  for (;;) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == ' ')
      x = static_cast<int16_t>(x + SPACE_ADVANCE);
    else
      x = static_cast<int16_t>(x + draw_glyph(c, x, y, colour, cell_height, normal_font));
    ++p;
    ++drawn;
    if (*p == 0 || static_cast<uint16_t>(x + 8) >= right_limit || drawn == max_chars) break;
  }
  return {x, p};
}
