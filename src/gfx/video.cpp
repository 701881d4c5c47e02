// Display state and the pixel routines of the four mode families.
//
// set_video_mode picks one writer and one reader for the mode; put_pixel
// bounds-checks and calls the writer. All memory and port traffic goes
// through the platform's adapter services, so the planar routines really
// program the graphics controller and really use its latches.
#include "gfx/video.h"

#include "platform/bios.h"

uint8_t video_mode = 0;
uint16_t screen_width = 640;
uint16_t screen_height = 200;
FarAddress video_memory = {0, 0xA000};
uint16_t planar_state = 0xFFFF;

namespace {

constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;

inline uint8_t bit_of(uint16_t x) { return static_cast<uint8_t>(0x80 >> (x & 7)); }

// Offsets are 16-bit, as on the real machine: an off-screen read wraps inside
// the segment and the adapter ignores what its window does not decode.
inline uint16_t cga_offset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>((y >> 1) * 80 + ((y & 1) ? 0x2000 : 0) + (x >> 3));
}
inline uint16_t row_offset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>(y * 80 + (x >> 3));
}

inline void write_bit(uint16_t offset, uint8_t mask, uint8_t colour) {
  video_update_bits(video_memory.segment, offset, mask, colour != 0);
}
inline uint8_t read_bit(uint16_t offset, uint8_t mask) {
  return (video_read(video_memory.segment, offset) & mask) ? 1 : 0;
}

void cga_write(uint16_t x, uint16_t y, uint8_t colour) {
  write_bit(cga_offset(x, y), bit_of(x), colour);
}
uint8_t cga_read(uint16_t x, uint16_t y) { return read_bit(cga_offset(x, y), bit_of(x)); }

void mono_write(uint16_t x, uint16_t y, uint8_t colour) {
  write_bit(row_offset(x, y), bit_of(x), colour);
}
uint8_t mono_read(uint16_t x, uint16_t y) { return read_bit(row_offset(x, y), bit_of(x)); }

// Write mode 2 through the bit mask: the latches (loaded by the dummy read)
// keep the byte's other seven pixels.
void planar_write_setup() {
  if (planar_state != 0) {
    port_out(kGcIndex, 0x05);
    port_out(kGcData, 0x02);
    port_out(kGcIndex, 0x08);
    planar_state = 0;
  }
}

void planar_write(uint16_t x, uint16_t y, uint8_t colour) {
  planar_write_setup();
  video_latch_write(video_memory.segment, row_offset(x, y), bit_of(x), colour);
}

// One read per plane through Read Map Select, plane 3 first.
uint8_t planar_read(uint16_t x, uint16_t y) {
  // Any state but "read set-up" selects the register: also the start-up
  // state, in case a read ever comes before the first write.
  if (planar_state != 1) {
    port_out(kGcIndex, 0x04);
    planar_state = 1;
  }
  const uint16_t offset = row_offset(x, y);
  const uint8_t mask = bit_of(x);
  uint8_t colour = 0;
  for (int plane = 3; plane >= 0; --plane) {
    port_out(kGcData, static_cast<uint8_t>(plane));
    colour = static_cast<uint8_t>(colour << 1);
    if (video_read(video_memory.segment, offset) & mask) colour |= 1;
  }
  return colour;
}

void linear256_write(uint16_t x, uint16_t y, uint8_t colour) {
  video_write(video_memory.segment, static_cast<uint16_t>(y * 320 + x), colour);
}
uint8_t linear256_read(uint16_t x, uint16_t y) {
  return video_read(video_memory.segment, static_cast<uint16_t>(y * 320 + x));
}

}  // namespace

// Before the first mode switch the routines describe the default row.
PixelWriter pixel_writer = mono_write;
PixelReader pixel_reader = mono_read;

void video_reset() {
  video_mode = 0;
  screen_width = 640;
  screen_height = 200;
  video_memory = {0, 0xA000};
  planar_state = 0xFFFF;
  pixel_writer = mono_write;
  pixel_reader = mono_read;
}

void set_video_mode(uint8_t mode) {
  int10_set_mode(mode);
  planar_state = 0xFFFF;  // the mode set put the graphics controller back to power-on
  video_mode = mode;
  screen_width = 640;
  screen_height = 200;
  video_memory = {0, 0xA000};
  pixel_writer = mono_write;
  pixel_reader = mono_read;
  switch (mode) {
    case 6:
      video_memory.segment = 0xB800;
      pixel_writer = cga_write;
      pixel_reader = cga_read;
      break;
    case 15:
      screen_height = 350;
      break;
    case 16:
      screen_height = 350;
      pixel_writer = planar_write;
      pixel_reader = planar_read;
      break;
    case 17:
      screen_height = 480;
      break;
    case 18:
      screen_height = 480;
      pixel_writer = planar_write;
      pixel_reader = planar_read;
      break;
    case 19:
      screen_width = 320;
      pixel_writer = linear256_write;
      pixel_reader = linear256_read;
      break;
    default:
      break;
  }
}

void put_pixel(uint16_t x, uint16_t y, uint8_t colour) {
  if (x < screen_width && y < screen_height) pixel_writer(x, y, colour);
}

void put_pixel_row(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour) {
  if (!bits || y >= screen_height) return;
  const bool planar = pixel_writer == planar_write;
  const bool one_bit = pixel_writer == cga_write || pixel_writer == mono_write;
  if (!planar && !one_bit) {
    for (uint8_t c = 0; c < 8; ++c)
      if (bits & (0x80 >> c)) put_pixel(static_cast<uint16_t>(x + c), y, colour);
    return;
  }
  // The pixels as at most two byte masks, the ones off the screen dropped
  // as put_pixel drops them (x + c wraps at 16 bits).
  uint8_t masks[2] = {0, 0};
  uint16_t bytes[2] = {static_cast<uint16_t>(x >> 3), static_cast<uint16_t>((x >> 3) + 1)};
  const uint8_t shift = x & 7;
  if (x + 7u < screen_width) {
    masks[0] = static_cast<uint8_t>(bits >> shift);
    masks[1] = shift ? static_cast<uint8_t>(bits << (8 - shift)) : uint8_t{0};
  } else {
    for (uint8_t c = 0; c < 8; ++c) {
      if (!(bits & (0x80 >> c))) continue;
      const uint16_t px = static_cast<uint16_t>(x + c);
      if (px >= screen_width) continue;
      const int slot = (px >> 3) == bytes[0] ? 0 : 1;
      if (slot == 1) bytes[1] = static_cast<uint16_t>(px >> 3);
      masks[slot] = static_cast<uint8_t>(masks[slot] | bit_of(px));
    }
  }
  if (planar) planar_write_setup();
  for (int i = 0; i < 2; ++i) {
    if (!masks[i]) continue;
    const uint16_t px = static_cast<uint16_t>(bytes[i] << 3);
    const uint16_t offset = pixel_writer == cga_write ? cga_offset(px, y) : row_offset(px, y);
    if (planar)
      video_latch_write(video_memory.segment, offset, masks[i], colour);
    else
      write_bit(offset, masks[i], colour);
  }
}

namespace {

// put_pixel_rows a row at a time.
[[gnu::noinline]] void put_pixel_rows_each(uint16_t x, uint16_t y, const uint8_t* rows,
                                           uint16_t count, uint8_t colour) {
  for (uint16_t i = 0; i < count; ++i) put_pixel_row(x, static_cast<uint16_t>(y + i), rows[i], colour);
}

// The write set-up before rows with ink; blank rows write nothing, and
// without ink the controller is left alone (false).
[[gnu::noinline]] bool setup_for_ink(const uint8_t* rows, uint16_t count) {
  uint16_t i = 0;
  while (i < count && !rows[i]) ++i;
  if (i == count) return false;
  planar_write_setup();
  return true;
}

}  // namespace

void put_pixel_rows(uint16_t x, uint16_t y, const uint8_t* rows, uint16_t count, uint8_t colour) {
  const PixelWriter writer = pixel_writer;
  const bool bytewise = writer == planar_write || writer == cga_write || writer == mono_write;
  if (!bytewise || x + 7u >= screen_width || count > 256) {
    // Eight pixels that may reach past the right edge (or wrap round to the
    // left one), a mode without byte-wise rows, or more rows than a glyph
    // has (which could wrap round to the top again).
    put_pixel_rows_each(x, y, rows, count, colour);
    return;
  }
  // The rows on the screen are one run: the rows before y + i wraps to 0
  // (when y is past the bottom) go, then those from the bottom edge on.
  const uint16_t height = screen_height;
  uint16_t top = y, n = count;
  if (y >= height) {
    const uint16_t skip = static_cast<uint16_t>(0x10000 - y);
    if (skip >= count) return;
    top = 0;
    n = static_cast<uint16_t>(count - skip);
    rows += skip;
  }
  if (n > height - top) n = static_cast<uint16_t>(height - top);
  const uint8_t shift = x & 7;
  if (writer == planar_write) {
    if (planar_state != 0 && !setup_for_ink(rows, n)) return;
    video_latch_rows(video_memory.segment, row_offset(x, top), 80, 80, rows, n, shift, colour);
    return;
  }
  const RowSteps at = row_steps(x, top);
  video_update_rows(video_memory.segment, at.offset, at.even, at.odd, rows, n, shift, colour != 0);
}

RowSteps row_steps(uint16_t x, uint16_t y) {
  if (video_mode != 6) return {row_offset(x, y), 80, 80};
  // From an even row to the odd bank, and from there back to the next even row.
  constexpr uint16_t kDown = 0x2000, kBack = static_cast<uint16_t>(80 - 0x2000);
  if (y & 1) return {cga_offset(x, y), kBack, kDown};
  return {cga_offset(x, y), kDown, kBack};
}

uint8_t get_pixel(uint16_t x, uint16_t y) { return pixel_reader(x, y); }
