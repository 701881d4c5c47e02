/*
 * Reads bitmap fonts and turns them into glyphs eight pixels wide for the 256 codes of code page
 * 437. PSF files and the fonts FreeType opens both end up as a SourceFont, whose glyph rows are
 * left-aligned in 32-bit words and keyed by Unicode code point. For each code, compose_glyph tries
 * the sources of a plan in order, fits the first usable glyph into the cell, and otherwise draws a
 * block element. The encoders then write the resulting rows as packed records or as text. Loading
 * must come before choosing a baseline, because the loaders measure the ink that main_baseline
 * relies on. Loaders report failure by an empty result and a message in error.
 */
#include "fontlib.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace fontlib {

// Indexed by the character code; the note after each row is the code of its first entry. Codes 01
// to 1F and 7F stand for their screen symbols, not for control characters.
const std::array<uint32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

namespace {

// The caller must make sure that at + 3 is inside the buffer. The top byte is widened before the
// shift, since shifting it as an int could reach the sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Characters that fonts commonly file under a look-alike code point.
uint32_t alternate(uint32_t cp) {
  // Zero means there is no alternate. The result is tried once and not looked up again, so the
  // pair 00DF and 03B2 cannot loop.
  switch (cp) {
    case 0x00DF: return 0x03B2;  // sharp s / beta
    case 0x03B2: return 0x00DF;
    case 0x00B5: return 0x03BC;  // micro / mu
    case 0x03A9: return 0x2126;  // Omega / ohm
    case 0x2219: return 0x00B7;  // bullet operator / middle dot
    case 0x03B5: return 0x2208;  // epsilon / element of
    case 0x00A0: return 0x0020;  // no-break space
    case 0x25BA: return 0x25B6;  // pointers right and left / triangles
    case 0x25C4: return 0x25C0;
    default: return 0;
  }
}

// Copies count glyphs starting at offset at, keeping the first byte of each row. Both callers pass
// a row_bytes of 1, which fits glyphs up to eight pixels wide.
bool read_glyphs(const std::vector<uint8_t>& bytes, size_t at, unsigned count, unsigned rows,
                 unsigned row_bytes, PsfFont& font, std::string& error) {
  size_t glyph_bytes = size_t(rows) * row_bytes;
  // Checked once for the whole block, so the loops below need no bounds test. A PSF1 font of 256
  // glyphs with 16 rows needs 4 + 4096 bytes.
  if (bytes.size() < at + glyph_bytes * count) {
    error = "truncated glyph data";
    return false;
  }
  font.glyphs.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    font.glyphs[i].resize(rows);
    for (unsigned r = 0; r < rows; ++r) font.glyphs[i][r] = bytes[at + i * glyph_bytes + r * row_bytes];
  }
  return true;
}

void map_code(PsfFont& font, uint32_t cp, unsigned glyph) {
  font.unicode.emplace(cp, glyph);  // the first glyph named for a code point wins
}

// The header is four bytes, with the mode in b[2] and the height in b[3]. The Unicode table
// follows the glyphs directly and holds one list of 16-bit values per glyph, ended by FFFF.
std::optional<PsfFont> parse_psf1(const std::vector<uint8_t>& b, std::string& error) {
  if (b.size() < 4) {
    error = "truncated header";
    return std::nullopt;
  }
  PsfFont font;
  uint8_t mode = b[2];
  font.height = b[3];
  unsigned count = (mode & 0x01) ? 512 : 256;
  if (font.height == 0) {
    error = "zero glyph height";
    return std::nullopt;
  }
  if (!read_glyphs(b, 4, count, font.height, 1, font, error)) return std::nullopt;
  // Without the table no glyph could be found by code point, so such a font is refused.
  if (!(mode & 0x06)) {
    error = "no Unicode table";
    return std::nullopt;
  }
  size_t at = 4 + size_t(count) * font.height;
  for (unsigned g = 0; g < count; ++g) {
    // After FFFE come sequences of several code points that together name the glyph. They are
    // skipped up to FFFF, because the map holds single code points: 0041 FFFE 0041 030A FFFF maps
    // only 0041.
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > b.size()) {
        error = "truncated Unicode table";
        return std::nullopt;
      }
      uint16_t v = uint16_t(b[at] | (b[at + 1] << 8));
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) in_sequence = true;
      else if (!in_sequence) map_code(font, v, g);
    }
  }
  return font;
}

// Same steps as for PSF1, but the glyph offset, count and size come from a 32-byte header, and the
// Unicode table is in UTF-8.
std::optional<PsfFont> parse_psf2(const std::vector<uint8_t>& b, std::string& error) {
  if (b.size() < 32) {
    error = "truncated header";
    return std::nullopt;
  }
  uint32_t header = le32(b, 8), flags = le32(b, 12), count = le32(b, 16), size = le32(b, 20);
  PsfFont font;
  font.height = le32(b, 24);
  font.width = le32(b, 28);
  if (font.width == 0 || font.width > 8 || font.height == 0 || font.height > 64) {
    error = "glyphs must be 1..8 pixels wide and 1..64 high";
    return std::nullopt;
  }
  // At most eight pixels across means one byte per row, so a glyph's size in bytes must equal its
  // height.
  if (size != font.height || count > 65536) {
    error = "inconsistent glyph size";
    return std::nullopt;
  }
  if (!read_glyphs(b, header, count, font.height, 1, font, error)) return std::nullopt;
  if (!(flags & 1)) {
    error = "no Unicode table";
    return std::nullopt;
  }
  // read_glyphs has already checked that the glyph data ends inside the buffer, so this offset is
  // at most b.size().
  size_t at = header + size_t(count) * size;
  for (unsigned g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at >= b.size()) {
        error = "truncated Unicode table";
        return std::nullopt;
      }
      uint8_t c = b[at];
      // FF and FE do not occur in UTF-8, so they can be tested before decoding: FF ends the
      // glyph's list and FE starts its sequences.
      if (c == 0xFF) {
        ++at;
        break;
      }
      if (c == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      // One UTF-8 character.
      unsigned len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      if (len == 0 || at + len > b.size()) {
        error = "bad UTF-8 in Unicode table";
        return std::nullopt;
      }
      // The mask removes the length bits of the lead byte, and each further byte adds six bits. C3
      // 87 gives 3, then 3 * 64 + 7 = 0x00C7.
      uint32_t cp = len == 1 ? c : c & (0x7F >> len);
      for (unsigned i = 1; i < len; ++i) cp = (cp << 6) | (b[at + i] & 0x3F);
      at += len;
      if (!in_sequence) map_code(font, cp, g);
    }
  }
  return font;
}

}  // namespace

// Chooses the parser by the leading magic bytes, testing the size first so that short input is not
// indexed. Messages carry no path; load_psf adds it.
std::optional<PsfFont> parse_psf(const std::vector<uint8_t>& bytes, std::string& error) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parse_psf1(bytes, error);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
      bytes[3] == 0x86)
    return parse_psf2(bytes, error);
  error = "not a PSF font";
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> read_file_bytes(const std::string& path, std::string& error) {
  // gzread passes plain files through unchanged.
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  uint8_t buffer[16384];
  for (;;) {
    // A negative count is a read or decompression error, and the bytes gathered so far are
    // dropped. Zero is the end of the data.
    int n = gzread(f, buffer, sizeof buffer);
    if (n < 0) {
      error = "cannot read " + path;
      gzclose(f);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  gzclose(f);
  return out;
}

std::optional<PsfFont> load_psf(const std::string& path, std::string& error) {
  auto bytes = read_file_bytes(path, error);
  if (!bytes) return std::nullopt;
  auto font = parse_psf(*bytes, error);
  // Only parse errors need the path put in front; read_file_bytes has already named it in its own.
  if (!font) error = path + ": " + error;
  return font;
}

// Draws shades and blocks directly, so they fill a cell of any height. Other code points give an
// empty result, which callers take to mean that there is no glyph.
Rows block_element(uint32_t cp, unsigned height) {
  Rows rows(height, 0);
  for (unsigned r = 0; r < height; ++r) {
    // Shade rows alternate between two patterns so that the dots are staggered. For halves of an
    // odd height the lower one gets the extra row: 15 rows split into 7 and 8.
    bool even = r % 2 == 0;
    switch (cp) {
      case 0x2591: rows[r] = even ? 0x22 : 0x88; break;  // light shade, a quarter inked
      case 0x2592: rows[r] = even ? 0x55 : 0xAA; break;  // medium shade, half
      case 0x2593: rows[r] = even ? 0xDD : 0x77; break;  // dark shade, three quarters
      case 0x2588: rows[r] = 0xFF; break;                // full block
      case 0x2584: rows[r] = r >= height / 2 ? 0xFF : 0x00; break;  // lower half
      case 0x2580: rows[r] = r < height / 2 ? 0xFF : 0x00; break;   // upper half
      case 0x258C: rows[r] = 0xF0; break;                           // left half
      case 0x2590: rows[r] = 0x0F; break;                           // right half
      default: return {};
    }
  }
  return rows;
}

namespace {

// Pixel c of a glyph row (bit 31 is column 0).
bool ink_at(uint32_t row, int c) { return c >= 0 && c < 32 && (row >> (31 - c)) & 1; }

// Ascent and descent of the ink over the printable ASCII codes.
void measure_ink(SourceFont& font) {
  // Both start at zero, so the results are not negative and the casts at the end are sound. With
  // top = 10, row 0 has y = 9 and gives an ascent of 10; row 11 has y = -2 and gives a descent of
  // 2.
  int up = 0, down = 0;
  for (uint32_t cp = 33; cp <= 126; ++cp) {
    auto it = font.glyphs.find(cp);
    if (it == font.glyphs.end()) continue;
    const Glyph& g = it->second;
    for (size_t r = 0; r < g.rows.size(); ++r) {
      if (!g.rows[r]) continue;
      int y = g.top - 1 - int(r);  // height above the baseline
      up = std::max(up, y + 1);
      down = std::max(down, -y);
    }
  }
  font.ink_ascent = unsigned(up);
  font.ink_descent = unsigned(down);
}

// Holds the library for one load; lib is null when FreeType did not start. It must not be copied,
// as both copies would release the same handle.
struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() {
    if (FT_Init_FreeType(&lib)) lib = nullptr;
  }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

// Leaves value untouched when the property is absent or is not a number.
bool bdf_integer(FT_Face face, const char* name, int& value) {
  BDF_PropertyRec prop;
  if (FT_Get_BDF_Property(face, name, &prop)) return false;
  if (prop.type == BDF_PROPERTY_TYPE_INTEGER) value = prop.u.integer;
  else if (prop.type == BDF_PROPERTY_TYPE_CARDINAL) value = int(prop.u.cardinal);
  else return false;
  return true;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<SourceFont> load_x11_font(const std::string& path, std::string& error) {
  FtLibrary ft;
  if (!ft.lib) {
    error = "cannot start FreeType";
    return std::nullopt;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(ft.lib, path.c_str(), 0, &face)) {
    error = path + ": not a font FreeType can read";
    return std::nullopt;
  }
  // Declared after ft, so it is destroyed first: the face must be released while its library still
  // exists.
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> hold(face, FT_Done_Face);
  // The box: the size's metrics (from a PCF's accelerators), else the
  // BDF properties.
  int ascent = -1, descent = -1;
  if (face->num_fixed_sizes >= 1 && !FT_Select_Size(face, 0)) {
    // FreeType metrics are in 1/64 pixel, so 832 means 13 pixels. The descender is negative below
    // the baseline and is negated to a positive count.
    ascent = int(face->size->metrics.ascender >> 6);
    descent = int(-face->size->metrics.descender >> 6);
  }
  // Both properties must be present. If only the ascent is found it is reset to -1, so the test
  // below rejects the font.
  if (ascent <= 0 && !(bdf_integer(face, "FONT_ASCENT", ascent) &&
                       bdf_integer(face, "FONT_DESCENT", descent))) {
    ascent = -1;
  }
  if (ascent <= 0 || descent < 0) {
    error = path + ": not a bitmap font with an ascent and descent";
    return std::nullopt;
  }
  SourceFont font;
  font.name = path;
  font.box_ascent = unsigned(ascent);
  font.box_descent = unsigned(descent);
  FT_UInt index = 0;
  // Index 0 marks the end of the character map, not a usable glyph.
  for (FT_ULong cp = FT_Get_First_Char(face, &index); index != 0;
       cp = FT_Get_Next_Char(face, cp, &index)) {
    // A glyph that cannot be loaded, or is wider than a 32-bit row, is left out without failing
    // the whole font.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width > 32) continue;
    Glyph g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = bm.width;
    g.advance = int(slot->advance.x >> 6);
    for (unsigned r = 0; r < bm.rows; ++r) {
      // The pitch is signed, so r is widened to long; an unsigned product would wrap for a
      // negative pitch.
      const unsigned char* src = bm.buffer + long(r) * bm.pitch;
      uint32_t row = 0;
      // The source keeps its leftmost pixel in the top bit of byte 0, which becomes bit 31 here.
      for (unsigned c = 0; c < bm.width; ++c)
        if (src[c / 8] & (0x80 >> (c % 8))) row |= 1u << (31 - c);
      g.rows.push_back(row);
    }
    font.glyphs.emplace(uint32_t(cp), std::move(g));
  }
  if (font.glyphs.empty()) {
    error = path + ": no glyphs";
    return std::nullopt;
  }
  measure_ink(font);
  return font;
}

// PSF has no baseline, so the whole cell is treated as lying above it. The ink descent is
// therefore measured as 0.
SourceFont from_psf(const PsfFont& psf, const std::string& name) {
  SourceFont font;
  font.name = name;
  font.box_ascent = psf.height;
  // Clears padding bits to the right of narrow glyphs: a width of 6 gives FC.
  const uint8_t mask = uint8_t(0xFF << (8 - psf.width));
  for (auto [cp, index] : psf.unicode) {
    if (index >= psf.glyphs.size()) continue;
    Glyph g;
    g.top = int(psf.height);
    g.width = psf.width;
    g.advance = int(psf.width);
    for (uint8_t row : psf.glyphs[index]) g.rows.push_back(uint32_t(row & mask) << 24);
    font.glyphs.emplace(cp, std::move(g));
  }
  measure_ink(font);
  return font;
}

// The .gz ending is removed only to look at the one before it. The full path is opened, since
// read_file_bytes unpacks the data itself.
std::optional<SourceFont> load_source_font(const std::string& path, std::string& error) {
  std::string plain = ends_with(path, ".gz") ? path.substr(0, path.size() - 3) : path;
  if (ends_with(plain, ".psf") || ends_with(plain, ".psfu")) {
    auto psf = load_psf(path, error);
    if (!psf) return std::nullopt;
    return from_psf(*psf, path);
  }
  return load_x11_font(path, error);
}

// The exact code point wins over its look-alike. The pointer refers into font and is valid only
// while that glyph map is unchanged.
const Glyph* find_glyph(const SourceFont& font, uint32_t cp) {
  auto it = font.glyphs.find(cp);
  if (it == font.glyphs.end()) {
    uint32_t alt = alternate(cp);
    if (alt) it = font.glyphs.find(alt);
  }
  return it == font.glyphs.end() ? nullptr : &it->second;
}

// Returns the number of cell rows above the baseline that centres the ASCII ink. For a cell of 16,
// ascent 11 and descent 3 it is (16 + 11 - 3 + 1) / 2 = 12, within 11..13. When the ink is taller
// than the cell, the result is h - d, so the descenders keep their room.
unsigned main_baseline(const SourceFont& font, unsigned cell) {
  const int a = int(font.ink_ascent), d = int(font.ink_descent), h = int(cell);
  const int low = std::min(a, h - d), high = h - d;
  return unsigned(std::clamp((h + a - d + 1) / 2, std::min(low, high), high));
}

// Centres the font's nominal box instead of its ink: a cell of 16 and a box of 11 + 2 give 3 / 2 +
// 11 = 12.
unsigned fallback_baseline(const SourceFont& font, unsigned cell) {
  const int box = int(font.box_ascent + font.box_descent);
  return unsigned(std::max(0, (int(cell) - box) / 2 + int(font.box_ascent)));
}

// Fits a glyph into a cell eight columns wide with its baseline below row base - 1. Ink that would
// be cut off on any side gives no result, so the caller can try another source.
std::optional<Rows> place_glyph(const Glyph& g, unsigned cell, unsigned base, Pitch pitch) {
  uint32_t ink = 0;
  for (uint32_t row : g.rows) ink |= row;
  int shift = 0;  // columns the ink moves left
  if (pitch == Pitch::Proportional) {
    // Proportional glyphs ignore their own left offset, and the ink starts at column 0. A blank
    // glyph has no first column to search for and is placed as blank rows.
    if (ink) {
      int first = 0, last = 31;
      while (!ink_at(ink, first)) ++first;
      while (!ink_at(ink, last)) --last;
      if (last - first + 1 > 8) return std::nullopt;
      shift = first;
    }
  } else {
    if (g.advance > 8) return std::nullopt;
    // Keeps the glyph's own offset and centres its advance in the eight columns. With left 1 and
    // advance 6 the shift is -2, so the ink moves two columns right.
    shift = -(g.left + (8 - g.advance) / 2);
    for (int c = 0; c < 32; ++c)
      if (ink_at(ink, c) && (c - shift < 0 || c - shift > 7)) return std::nullopt;
  }
  Rows rows(cell, 0);
  for (size_t r = 0; r < g.rows.size(); ++r) {
    // Blank rows may hang outside the cell; only rows with ink can make the glyph fail.
    if (!g.rows[r]) continue;
    const int y = int(base) - g.top + int(r);
    if (y < 0 || y >= int(cell)) return std::nullopt;
    // A negative shift count is undefined, so moves to the right are done by the opposite
    // operator.
    const uint32_t moved = shift >= 0 ? g.rows[r] << shift : g.rows[r] >> -shift;
    rows[size_t(y)] = uint8_t(moved >> 24);
  }
  return rows;
}

// Reads hex codes and inclusive ranges separated by commas: "21-7E,B0" gives 21 to 7E and B0.
// Empty text, an empty item between commas or a reversed range gives no result.
std::optional<std::set<unsigned>> parse_codes(const std::string& text) {
  std::set<unsigned> codes;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? text.size() : comma + 1;
    size_t dash = item.find('-');
    // Two digits at most keep the value within FF. Checking the digits first keeps signs and
    // spaces out and means stoul cannot throw.
    auto hex = [](const std::string& s, unsigned& v) {
      if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
      v = unsigned(std::stoul(s, nullptr, 16));
      return true;
    };
    unsigned lo = 0, hi = 0;
    if (!hex(item.substr(0, dash), lo)) return std::nullopt;
    hi = lo;
    if (dash != std::string::npos && !hex(item.substr(dash + 1), hi)) return std::nullopt;
    if (hi < lo) return std::nullopt;
    for (unsigned c = lo; c <= hi; ++c) codes.insert(c);
  }
  if (codes.empty()) return std::nullopt;
  return codes;
}

// Removes one column from a glyph. Going from five columns to four lets encode_record use a
// 4-pixel record instead of an 8-pixel one.
Rows narrow_rows(const Rows& rows) {
  uint8_t ink = 0;
  for (uint8_t row : rows) ink |= row;
  if (!ink) return rows;
  int first = 0, last = 7;
  while (!(ink & (0x80 >> first))) ++first;
  while (!(ink & (0x80 >> last))) --last;
  // From four columns up there is at least one inner column, so the search below always sets best.
  if (last - first + 1 < 4) return rows;
  auto column = [&](int c) {
    std::vector<bool> bits;
    for (uint8_t row : rows) bits.push_back(row & (0x80 >> c));
    return bits;
  };
  auto differ = [](const std::vector<bool>& a, const std::vector<bool>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };
  // A right-hand column of a single pixel is a tail: it goes first.
  int tail = 0;
  for (uint8_t row : rows) tail += (row & (0x80 >> last)) != 0;
  if (tail == 1) {
    Rows out = rows;
    for (auto& row : out) row = uint8_t(row & ~(0x80 >> last));
    return out;
  }
  // Else the inner column most like a neighbour; of equals, the one nearest
  // the middle.
  int best = -1, best_score = 0, best_off = 0;
  // Doubling avoids half columns: for ink in columns 0..3 the middle is 1.5, and columns 1 and 2
  // are both at distance 1.
  const int middle2 = first + last;  // twice the middle
  for (int c = first + 1; c < last; ++c) {
    auto here = column(c);
    int score = std::min(differ(here, column(c - 1)), differ(here, column(c + 1)));
    int off = std::abs(2 * c - middle2);
    if (best < 0 || score < best_score || (score == best_score && off < best_off)) {
      best = c;
      best_score = score;
      best_off = off;
    }
  }
  Rows out = rows;
  // Columns right of the dropped one move left by one and cover it. With best = 3, keep is E0 and
  // the row D8 becomes C0 | 10 = D0.
  const uint8_t keep = uint8_t(0xFF << (8 - best));  // columns left of the dropped one
  for (auto& row : out) row = uint8_t((row & keep) | ((row << 1) & ~keep & 0xFF));
  return out;
}

// Returns the rows and the index of the source used, or -1 when no source served. The rows are
// then a block element, or empty if the code point is not one.
ComposedGlyph compose_glyph(const Plan& plan, unsigned code) {
  const uint32_t cp = kCp437[code & 0xFF];
  for (size_t i = 0; i < plan.sources.size(); ++i) {
    const PlanSource& s = plan.sources[i];
    // An empty code set means the source serves every code.
    if (!s.font || (!s.codes.empty() && !s.codes.count(code))) continue;
    const Glyph* g = find_glyph(*s.font, cp);
    if (!g) continue;
    auto rows = place_glyph(*g, plan.cell, s.base, plan.pitch);
    if (!rows) continue;
    if (plan.pitch == Pitch::Proportional && plan.narrowed.count(code)) *rows = narrow_rows(*rows);
    return {*rows, int(i)};
  }
  return {block_element(cp, plan.cell), -1};
}

// A record is one width byte followed by the pixels. Fixed pitch uses width 8 and one byte per
// row, padded with blank rows up to height.
std::vector<uint8_t> encode_record(const Rows& rows, unsigned height, bool proportional) {
  uint8_t ink = 0;
  for (uint8_t row : rows) ink |= row;
  if (!proportional) {
    std::vector<uint8_t> rec{8};
    for (unsigned r = 0; r < height; ++r) rec.push_back(r < rows.size() ? rows[r] : 0);
    return rec;
  }
  if (ink == 0) {
    // Nothing to draw: the narrowest record, all bits clear.
    std::vector<uint8_t> rec(1 + height / 8, 0);
    rec[0] = 1;
    return rec;
  }
  unsigned first = 0, last = 7;
  while (!(ink & (0x80 >> first))) ++first;
  while (!(ink & (0x80 >> last))) --last;
  unsigned width = last - first + 1;
  // Widths are rounded up to 1, 2, 4 or 8 so that a whole number of rows fills a byte.
  unsigned w = width <= 1 ? 1 : width <= 2 ? 2 : width <= 4 ? 4 : 8;
  std::vector<uint8_t> rec{uint8_t(w)};
  unsigned rows_per_byte = 8 / w;
  for (unsigned r = 0; r < height; r += rows_per_byte) {
    uint8_t byte = 0;
    // The first row takes the highest bits. At w = 4 the rows 90 and 60 are packed as 96.
    for (unsigned k = 0; k < rows_per_byte; ++k) {
      uint8_t row = r + k < rows.size() ? uint8_t(rows[r + k] << first) : 0;
      // The row's leftmost w pixels go to the next w bits from the top.
      byte |= uint8_t((row >> (8 - w)) << (8 - w * (k + 1)));
    }
    rec.push_back(byte);
  }
  return rec;
}

// Records follow each other without an index, so a reader has to walk them by their width bytes. A
// code without a glyph still gets a blank record, or all later codes would be shifted.
std::vector<uint8_t> encode_fon(const Plan& plan) {
  std::vector<uint8_t> out;
  for (unsigned code = 33; code <= 254; ++code) {
    auto rec = encode_record(compose_glyph(plan, code).rows, plan.cell,
                             plan.pitch == Pitch::Proportional);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

// Empty rows mean no glyph was found; a glyph that is merely blank has a row for each cell line
// and is not listed.
std::vector<unsigned> missing_codes(const Plan& plan) {
  std::vector<unsigned> out;
  for (unsigned code = 33; code <= 254; ++code)
    if (compose_glyph(plan, code).rows.empty()) out.push_back(code);
  return out;
}

// Writes 256 lines of 16 hex values, one line per code. Code 0 is always blank, shorter glyphs are
// padded with zeros and rows past the sixteenth are left out.
std::string emit_text_font(const Plan& plan) {
  std::string out;
  char buf[16];
  for (unsigned code = 0; code < 256; ++code) {
    Rows rows = code == 0 ? Rows{} : compose_glyph(plan, code).rows;
    for (unsigned r = 0; r < 16; ++r) {
      uint8_t v = r < rows.size() ? rows[r] : 0;
      std::snprintf(buf, sizeof buf, "0x%02X,%s", v, r == 15 ? "\n" : " ");
      out += buf;
    }
  }
  return out;
}
}  // namespace fontlib
