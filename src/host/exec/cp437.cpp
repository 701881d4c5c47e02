/*
 * Converts between CP437 bytes, Unicode code points and UTF-8. From a byte, fixed tables give the
 * code point, which can then be encoded as UTF-8. The other way, a sorted table built from those
 * same tables on first use is searched, with a short list of near matches behind it. UTF-8 input
 * is decoded one character at a time, and the code points can be passed to the reverse lookup.
 */
#include "host/exec/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace host {

namespace {

// 00h-1Fh shown as glyphs, then 7Fh, then 80h-FFh.
constexpr uint16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr uint16_t kHouse = 0x2302;
constexpr uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Unicode -> CP437 for everything outside ASCII, sorted by code point.
struct Reverse {
  // Exactly full: 31 low glyphs, the house and 128 high characters make 160.
  std::array<std::pair<uint32_t, uint8_t>, 160> entries{};
  size_t count = 0;
  Reverse() {
    // Starts at 1 because 00h shows as a space, which belongs to 20h.
    for (int i = 1; i < 32; ++i) entries[count++] = {kLow[i], static_cast<uint8_t>(i)};
    entries[count++] = {kHouse, 0x7F};
    for (int i = 0; i < 128; ++i) entries[count++] = {kHigh[i], static_cast<uint8_t>(0x80 + i)};
    // Pairs sort by code point first, as the binary search needs.
    std::sort(entries.begin(), entries.begin() + count);
  }
};

const Reverse& reverse() {
  static const Reverse table;
  return table;
}

// Characters that are not in CP437 but have a close stand-in there.
uint8_t stand_in(uint32_t cp) {
  switch (cp) {
    case 0x2018: case 0x2019: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0x2013: case 0x2014: case 0x2212: return '-';
    case 0x2026: return 0xFA;  // a middle dot for an ellipsis
    case 0x25CF: return 0x07;  // black circle: bullet
    default: return 0;
  }
}

}  // namespace

uint32_t unicode_from_cp437(uint8_t c) {
  if (c < 32) return kLow[c];
  if (c < 0x7F) return c;
  if (c == 0x7F) return kHouse;
  return kHigh[c - 0x80];
}

uint8_t cp437_from_unicode(uint32_t cp) {
  // Control codes stay themselves, so not every byte survives a round trip: 00h becomes U+0020 and
  // comes back as 20h.
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  const Reverse& r = reverse();
  auto end = r.entries.begin() + r.count;
  // Paired with 0, the probe sorts no later than an entry for the same code point, so the search
  // lands on it.
  auto it = std::lower_bound(r.entries.begin(), end, std::pair<uint32_t, uint8_t>{cp, 0});
  if (it != end && it->first == cp) return it->second;
  return stand_in(cp);
}

std::string utf8_from_cp437(uint8_t c) {
  uint32_t cp = unicode_from_cp437(c);
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes are enough, as the tables hold 16-bit values: DBh is U+2588 and gives E2 96 88.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

uint32_t next_utf8(const char** p, const char* end) {
  auto byte = [](const char* q) { return static_cast<uint8_t>(*q); };
  uint8_t b = byte(*p);
  // The lead byte's top bits tell how many bytes follow; -1 marks one that cannot start a
  // character.
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  // A character cut off by `end` counts as malformed, so nothing past `end` is read.
  if (extra < 0 || end - *p <= extra) {
    ++*p;
    return 0xFFFD;
  }
  if (extra == 0) return byte((*p)++);
  // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes.
  uint32_t cp = b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    uint8_t c = byte(*p + i);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is passed over, so the byte that broke the sequence is decoded afresh.
      ++*p;
      return 0xFFFD;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  *p += 1 + extra;
  return cp;
}

}  // namespace host
