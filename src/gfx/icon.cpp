// 40 x 20 one-bit icons: loading, drawing, and the default icon.
//
// An icon is a 100-byte block: 20 rows of 5 bytes, bit 7 of byte b being
// column 8b. Set bits are drawn in the icon's colour; clear bits leave the
// background.
#include "gfx/icon.h"

#include "core/settings.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "platform/memory.h"

uint8_t* default_icon = nullptr;

namespace {

enum : int16_t { LABEL_BOTTOM = 36, LABEL_LIMIT = 70 };

// The picture used when icons/wndwdflt.ico cannot be read: a framed window
// with a title bar.
constexpr const char* kBuiltinArt =
    "........................................"
    "..####################################.."
    "..##..##########################.#..##.."
    "..##..##########################..#.##.."
    "..####################################.."
    "..#..................................#.."
    "..#..................................#.."
    "..#..###########.....................#.."
    "..#..................................#.."
    "..#..################................#.."
    "..#..................................#.."
    "..#..########........................#.."
    "..#..................................#.."
    "..#..................................#.."
    "..#..................................#.."
    "..#..................................#.."
    "..#..................................#.."
    "..#..................................#.."
    "..####################################.."
    "........................................";

struct PackedIcon {
  uint8_t bytes[ICON_BYTES];
};

constexpr PackedIcon pack(const char* art) {
  PackedIcon icon{};
  for (int i = 0; i < ICON_WIDTH * ICON_HEIGHT; ++i)
    if (art[i] == '#') icon.bytes[i / 8] = static_cast<uint8_t>(icon.bytes[i / 8] | (0x80 >> (i % 8)));
  return icon;
}

PackedIcon builtin_icon = pack(kBuiltinArt);

}  // namespace

int load_icon(uint8_t*& icon, const char* path) {
  // Zero-filled, so a short file leaves the rest of the picture clear.
  icon = static_cast<uint8_t*>(mem_calloc(ICON_BYTES));
  if (!icon) return 0;
  DosFile* file = dos_fopen(path, "rb");
  if (!file) {
    mem_free(icon);
    icon = nullptr;
    return 0;
  }
  dos_fread(icon, 1, ICON_BYTES, file);
  dos_fclose(file);
  return 1;
}

void load_default_icon() {
  if (!load_icon(default_icon, "icons/wndwdflt.ico")) default_icon = builtin_icon.bytes;
}

void draw_icon(int16_t x, int16_t y, const uint8_t* icon, const char* label, uint8_t colour) {
  if (!icon) icon = default_icon ? default_icon : builtin_icon.bytes;
  for (int16_t r = 0; r < ICON_HEIGHT; ++r) {
    const uint8_t* row = icon + r * (ICON_WIDTH / 8);
    for (int16_t c = 0; c < ICON_WIDTH; ++c)
      if (row[c / 8] & (0x80 >> (c % 8)))
        put_pixel(static_cast<uint16_t>(x + c), static_cast<uint16_t>(y + r), colour);
  }
  draw_text(x, static_cast<int16_t>(y + LABEL_BOTTOM - char_height), label, colour, char_height,
            static_cast<uint16_t>(x + LABEL_LIMIT), false);
}
