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

#include <cstring>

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

// Where each record starts, as the walk from the start of the file finds it
// for one cell height; kPastEnd for a record the walk never reaches.
constexpr uint32_t kPastEnd = 0xFFFFFFFF;

// What drawing a record needs beyond its bytes, found on its first draw.
struct GlyphShape {
  bool known = false;
  uint8_t w = 0;        // the width class
  uint8_t advance = 0;  // 0: no glyph (no record, an unknown class, cut off)
  uint8_t top = 0;      // the first inked row
  uint8_t rows = 0;     // rows from `top` to the last inked one (0: none)
  // The inked rows as eight-pixel rows: a W = 8 record's own bytes, or the
  // index's unpacked copy; none for a narrower record of more rows than the
  // copy holds, which is unpacked on every draw.
  const uint8_t* row_bits = nullptr;
};

constexpr int kUnpackedRows = 16;  // the tallest cell of the screen modes

struct GlyphIndex {
  const Font* font = nullptr;
  uint8_t cell_height = 0;
  uint32_t at[RECORD_COUNT] = {};
  GlyphShape shape[RECORD_COUNT] = {};
  uint8_t unpacked[RECORD_COUNT][kUnpackedRows] = {};
};
// The normal and the fixed-pitch font, each at the height of two modes.
constexpr int kIndexSlots = 4;
GlyphIndex g_index[kIndexSlots];
int g_next_slot = 0;

// The index for `font` at `cell_height`, made in the next slot in turn when
// there is none; never in `keep`'s, which the caller still uses.
GlyphIndex& index_for(const Font* font, uint8_t cell_height, const GlyphIndex* keep = nullptr) {
  for (GlyphIndex& g : g_index)
    if (g.font == font && g.cell_height == cell_height) return g;
  if (&g_index[g_next_slot] == keep) g_next_slot = (g_next_slot + 1) % kIndexSlots;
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

// Row r of a record in width class w, as eight pixels from the left.
inline uint8_t record_row(const uint8_t* bits, uint8_t w, uint16_t r) {
  if (w == 8) return bits[r];
  // 8 / w rows a byte: 2, 4 or 8, so the byte and the place in it are shifts.
  const unsigned per_byte_log = w == 4 ? 1 : w == 2 ? 2 : 3;
  const unsigned k = r & ((1u << per_byte_log) - 1);
  return static_cast<uint8_t>((bits[r >> per_byte_log] << (w * k)) & (0xFF00u >> w));
}

void unpack_rows(const uint8_t* bits, const GlyphShape& shape, uint8_t* out);

GlyphShape measure(GlyphIndex& g, uint8_t index) {
  GlyphShape shape;
  shape.known = true;
  const uint32_t at = g.at[index];
  if (at == kPastEnd) return shape;
  const uint8_t* data = g.font->data();
  const uint8_t w = data[at];
  if (w != 1 && w != 2 && w != 4 && w != 8) return shape;
  const uint16_t n = static_cast<uint16_t>(g.cell_height * w / 8);
  if (g.font->size - at - 1 < n) return shape;  // a record cut off by the end of the file
  const uint8_t* bits = data + at + 1;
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
  shape.w = w;
  // The inked columns with column 0 in the class's top bit, as advance_for wants.
  shape.advance = advance_for(w, static_cast<uint8_t>(all >> (8 - w)));
  if (first < 0) return shape;
  shape.top = static_cast<uint8_t>(first);
  shape.rows = static_cast<uint8_t>(last - first + 1);
  if (w == 8) {
    shape.row_bits = bits + shape.top;
  } else if (shape.rows <= kUnpackedRows) {
    uint8_t rows[256 + 16];
    unpack_rows(bits, shape, rows);
    std::memcpy(g.unpacked[index], rows, shape.rows);
    shape.row_bits = g.unpacked[index];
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

// The inked rows of a W < 8 record as eight-pixel rows, into `out` (room
// for the cell height and 16 more).
void unpack_rows(const uint8_t* bits, const GlyphShape& shape, uint8_t* out) {
  // The bytes that hold the inked rows, a byte's 8 / W rows at a time: at
  // most the cell height (255) and one byte's rows before and after; then
  // the rows before the first inked one go.
  uint8_t rows[256 + 16];
  const uint8_t per_byte = static_cast<uint8_t>(8 / shape.w);
  const uint16_t from = shape.top / per_byte, to = (shape.top + shape.rows - 1) / per_byte;
  const uint16_t n = static_cast<uint16_t>(to - from + 1);
  switch (shape.w) {
    case 4: unpack<4>(bits + from, n, rows); break;
    case 2: unpack<2>(bits + from, n, rows); break;
    default: unpack<1>(bits + from, n, rows); break;
  }
  std::memcpy(out, rows + shape.top % per_byte, shape.rows);
}

// Draws the inked rows of a narrow record too tall for the index's copy.
void draw_unpacked(const uint8_t* bits, const GlyphShape& shape, int16_t x, int16_t y,
                   uint8_t colour) {
  uint8_t rows[256 + 16];
  unpack_rows(bits, shape, rows);
  put_pixel_rows(static_cast<uint16_t>(x), static_cast<uint16_t>(y + shape.top), rows, shape.rows,
                 colour);
}

// Draws a glyph of the index's font; its advance, 0 for a code without one.
inline uint8_t draw_indexed(GlyphIndex& g, uint8_t code, int16_t x, int16_t y,
                            uint8_t colour) {
  const uint8_t index = static_cast<uint8_t>(code - FIRST_CODE);
  if (index >= RECORD_COUNT) return 0;
  GlyphShape& shape = g.shape[index];
  if (!shape.known) shape = measure(g, index);
  if (!shape.rows) return shape.advance;
  // The inked rows in one call.
  if (shape.row_bits)
    put_pixel_rows(static_cast<uint16_t>(x), static_cast<uint16_t>(y + shape.top), shape.row_bits,
                   shape.rows, colour);
  else
    draw_unpacked(g.font->data() + g.at[index] + 1, shape, x, y, colour);
  return shape.advance;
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
  if (!font || static_cast<uint8_t>(code - FIRST_CODE) >= RECORD_COUNT) return 0;
  return draw_indexed(index_for(font, cell_height), code, x, y, colour);
}

void draw_text(int16_t x, int16_t y, const char* text, uint8_t colour, uint8_t cell_height,
               uint16_t right_limit, bool monospace) {
  // The two fonts' indexes, found on their first glyph; neither one's
  // lookup takes the other's slot.
  GlyphIndex* normal = nullptr;
  GlyphIndex* fixed = nullptr;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (;;) {
    uint8_t c = *p;
    if (c == ' ') {
      x = static_cast<int16_t>(x + (monospace ? MONO_ADVANCE : SPACE_ADVANCE));
    } else if (c == '\t') {
      x = static_cast<int16_t>(x + TAB_ADVANCE);
    } else {
      // A hotkey's character is always in the normal font, underlined.
      const bool hotkey = c == HOTKEY_MARKER;
      if (hotkey) c = *++p;
      const bool mono = monospace && !hotkey;
      const Font* font = mono ? monospace_font : normal_font;
      uint8_t advance = 0;
      if (font && static_cast<uint8_t>(c - FIRST_CODE) < RECORD_COUNT) {
        GlyphIndex*& g = mono ? fixed : normal;
        if (!g) g = &index_for(font, cell_height, mono ? normal : fixed);
        advance = draw_indexed(*g, c, x, y, colour);
      }
      // No underline under nothing (a marker at the end, or a code without a glyph).
      if (hotkey && advance) {
        const int16_t row = static_cast<int16_t>(y + cell_height - 1);
        draw_line(x, row, static_cast<int16_t>(x + advance - 2), row, colour);
      }
      x = static_cast<int16_t>(x + (mono ? int{MONO_ADVANCE} : int{advance}));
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
  GlyphIndex* normal = nullptr;
  uint16_t drawn = 0;
  for (;;) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == ' ') {
      x = static_cast<int16_t>(x + SPACE_ADVANCE);
    } else if (normal_font && static_cast<uint8_t>(c - FIRST_CODE) < RECORD_COUNT) {
      if (!normal) normal = &index_for(normal_font, cell_height);
      x = static_cast<int16_t>(x + draw_indexed(*normal, c, x, y, colour));
    }
    ++p;
    ++drawn;
    if (*p == 0 || static_cast<uint16_t>(x + 8) >= right_limit || drawn == max_chars) break;
  }
  return {x, p};
}
