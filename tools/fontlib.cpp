#include "fontlib.h"

#include <zlib.h>

#include <cstdio>

namespace fontlib {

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

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Characters that fonts commonly file under a look-alike code point.
uint32_t alternate(uint32_t cp) {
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

bool read_glyphs(const std::vector<uint8_t>& bytes, size_t at, unsigned count, unsigned rows,
                 unsigned row_bytes, PsfFont& font, std::string& error) {
  size_t glyph_bytes = size_t(rows) * row_bytes;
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
  if (!(mode & 0x06)) {
    error = "no Unicode table";
    return std::nullopt;
  }
  size_t at = 4 + size_t(count) * font.height;
  for (unsigned g = 0; g < count; ++g) {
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
  if (size != font.height || count > 65536) {
    error = "inconsistent glyph size";
    return std::nullopt;
  }
  if (!read_glyphs(b, header, count, font.height, 1, font, error)) return std::nullopt;
  if (!(flags & 1)) {
    error = "no Unicode table";
    return std::nullopt;
  }
  size_t at = header + size_t(count) * size;
  for (unsigned g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at >= b.size()) {
        error = "truncated Unicode table";
        return std::nullopt;
      }
      uint8_t c = b[at];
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
      uint32_t cp = len == 1 ? c : c & (0x7F >> len);
      for (unsigned i = 1; i < len; ++i) cp = (cp << 6) | (b[at + i] & 0x3F);
      at += len;
      if (!in_sequence) map_code(font, cp, g);
    }
  }
  return font;
}

}  // namespace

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
  if (!font) error = path + ": " + error;
  return font;
}

Rows block_element(uint32_t cp, unsigned height) {
  Rows rows(height, 0);
  for (unsigned r = 0; r < height; ++r) {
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

Rows glyph_for(const PsfFont& font, uint32_t cp) {
  auto it = font.unicode.find(cp);
  if (it == font.unicode.end()) {
    uint32_t alt = alternate(cp);
    if (alt) it = font.unicode.find(alt);
  }
  if (it != font.unicode.end() && it->second < font.glyphs.size()) {
    Rows rows = font.glyphs[it->second];
    // Narrow fonts keep their pixels in the high bits already; clear the rest.
    uint8_t mask = uint8_t(0xFF << (8 - font.width));
    for (auto& row : rows) row &= mask;
    return rows;
  }
  return block_element(cp, font.height);
}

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
  unsigned w = width <= 1 ? 1 : width <= 2 ? 2 : width <= 4 ? 4 : 8;
  std::vector<uint8_t> rec{uint8_t(w)};
  unsigned rows_per_byte = 8 / w;
  for (unsigned r = 0; r < height; r += rows_per_byte) {
    uint8_t byte = 0;
    for (unsigned k = 0; k < rows_per_byte; ++k) {
      uint8_t row = r + k < rows.size() ? uint8_t(rows[r + k] << first) : 0;
      // The row's leftmost w pixels go to the next w bits from the top.
      byte |= uint8_t((row >> (8 - w)) << (8 - w * (k + 1)));
    }
    rec.push_back(byte);
  }
  return rec;
}

std::vector<uint8_t> encode_fon(const PsfFont& font, bool proportional) {
  std::vector<uint8_t> out;
  for (unsigned code = 33; code <= 254; ++code) {
    auto rec = encode_record(glyph_for(font, kCp437[code]), font.height, proportional);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

std::vector<unsigned> missing_codes(const PsfFont& font) {
  std::vector<unsigned> out;
  for (unsigned code = 33; code <= 254; ++code)
    if (glyph_for(font, kCp437[code]).empty()) out.push_back(code);
  return out;
}

std::string emit_text_font(const PsfFont& font, const PsfFont* fallback) {
  std::string out;
  char buf[16];
  for (unsigned code = 0; code < 256; ++code) {
    Rows rows = code == 0 ? Rows{} : glyph_for(font, kCp437[code]);
    if (rows.empty() && code != 0 && fallback) {
      // A character only the smaller font has: its rows doubled.
      Rows small = glyph_for(*fallback, kCp437[code]);
      for (uint8_t row : small)
        for (unsigned k = 0; k < 16 / fallback->height; ++k) rows.push_back(row);
    }
    for (unsigned r = 0; r < 16; ++r) {
      uint8_t v = r < rows.size() ? rows[r] : 0;
      std::snprintf(buf, sizeof buf, "0x%02X,%s", v, r == 15 ? "\n" : " ");
      out += buf;
    }
  }
  return out;
}

}  // namespace fontlib
