// Bitmap fonts and text drawing.
//
// A .FON file is a run of glyph records for codes 33..254, each a width
// class W (1, 2, 4 or 8) and cell_height * W / 8 bitmap bytes; a byte holds
// 8 / W rows of W pixels, bit 7 first. There is no index: a glyph is found
// by walking the records from the start, as the font format intends, and
// drawn in one colour over whatever is underneath. The walk's results depend
// on the cell height, so they are kept per font and height in a small index
// outside the heaps, made on the first draw and dropped whenever load_font
// stores a font (a new font may sit where an old one was); the index also
// keeps each glyph's advance and inked rows once it has been drawn. A glyph
// is one call to the pixel routines, all its inked rows at once.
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

// What drawing a record needs beyond its bytes, found on its first draw:
// its advance, and the run of rows from the first inked one to the last.
struct GlyphShape {
  uint8_t advance;  // 0: not measured yet
  uint8_t top;      // the first inked row
  uint8_t rows;     // rows from `top` to the last inked one (0: none)
};

// Row r of a record of n bytes in width class w, as eight pixels from the left.
inline uint8_t record_row(const uint8_t* bits, uint8_t w, uint16_t r) {
  if (w == 8) return bits[r];
  // 8 / w rows a byte: 2, 4 or 8, so the byte and the place in it are shifts.
  const unsigned per_byte_log = w == 4 ? 1 : w == 2 ? 2 : 3;
  const unsigned k = r & ((1u << per_byte_log) - 1);
  return static_cast<uint8_t>((bits[r >> per_byte_log] << (w * k)) & (0xFF00u >> w));
}

GlyphShape measure(const uint8_t* bits, uint16_t n, uint8_t w) {
  const uint16_t count = static_cast<uint16_t>(n * (8 / w));
  uint8_t all = 0;
  int first = -1, last = -1;
  for (uint16_t r = 0; r < count; ++r) {
    const uint8_t row = record_row(bits, w, r);
    if (!row) continue;
    all |= row;
    if (first < 0) first = r;
    last = r;
  }
  // The inked columns with column 0 in the class's top bit, as advance_for wants.
  const uint8_t columns = static_cast<uint8_t>(all >> (8 - w));
  GlyphShape shape{advance_for(w, columns), 0, 0};
  if (first >= 0) {
    shape.top = static_cast<uint8_t>(first);
    shape.rows = static_cast<uint8_t>(last - first + 1);
  }
  return shape;
}

// The rows of `n` bytes of a W < 8 record, left-aligned: 8 / W a byte.
template <unsigned W>
void unpack(const uint8_t* bits, uint16_t n, uint8_t* out) {
  constexpr uint8_t kKeep = static_cast<uint8_t>(0xFF00u >> W);
  for (uint16_t b = 0; b < n; ++b) {
    const unsigned byte = bits[b];
    for (unsigned k = 0; k < 8 / W; ++k) *out++ = static_cast<uint8_t>((byte << (W * k)) & kKeep);
  }
}

// Draws the inked rows of a record's bitmap in one call. A W = 8 record's
// bytes are its rows as they are.
void draw_bitmap(const uint8_t* bits, uint8_t w, GlyphShape shape, int16_t x, int16_t y,
                 uint8_t colour) {
  const uint16_t top = static_cast<uint16_t>(y + shape.top);
  if (w == 8) {
    put_pixel_rows(static_cast<uint16_t>(x), top, bits + shape.top, shape.rows, colour);
    return;
  }
  // The bytes that hold the inked rows, a byte's 8 / W rows at a time: at
  // most the cell height (255) and one byte's rows before and after.
  uint8_t rows[256 + 16];
  const uint8_t per_byte = static_cast<uint8_t>(8 / w);
  const uint16_t from = shape.top / per_byte, to = (shape.top + shape.rows - 1) / per_byte;
  switch (w) {
    case 4: unpack<4>(bits + from, static_cast<uint16_t>(to - from + 1), rows); break;
    case 2: unpack<2>(bits + from, static_cast<uint16_t>(to - from + 1), rows); break;
    default: unpack<1>(bits + from, static_cast<uint16_t>(to - from + 1), rows); break;
  }
  put_pixel_rows(static_cast<uint16_t>(x), top, rows + shape.top % per_byte, shape.rows, colour);
}

// Where each record starts, as the walk from the start of the file finds it
// for one cell height; kPastEnd for a record the walk never reaches.
struct GlyphIndex {
  const Font* font = nullptr;
  uint8_t cell_height = 0;
  uint32_t at[RECORD_COUNT] = {};
  GlyphShape shape[RECORD_COUNT] = {};
};
constexpr uint32_t kPastEnd = 0xFFFFFFFF;
// The normal and the fixed-pitch font, each at the height of two modes.
constexpr int kIndexSlots = 4;
GlyphIndex g_index[kIndexSlots];
int g_next_slot = 0;

GlyphIndex& index_for(const Font* font, uint8_t cell_height) {
  for (GlyphIndex& g : g_index)
    if (g.font == font && g.cell_height == cell_height) return g;
  GlyphIndex& g = g_index[g_next_slot];
  g_next_slot = (g_next_slot + 1) % kIndexSlots;
  g = GlyphIndex{};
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
  GlyphIndex& g = index_for(font, cell_height);
  uint32_t at = g.at[index];
  if (at == kPastEnd) return 0;
  const uint8_t* data = font->data();
  const uint8_t w = data[at];
  const uint16_t n = static_cast<uint16_t>(cell_height * w / 8);
  ++at;
  if (w != 1 && w != 2 && w != 4 && w != 8) return 0;
  if (font->size - at < n) return 0;  // a record cut off by the end of the file
  GlyphShape& shape = g.shape[index];
  if (!shape.advance) shape = measure(data + at, n, w);
  if (shape.rows) draw_bitmap(data + at, w, shape, x, y, colour);
  return shape.advance;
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
