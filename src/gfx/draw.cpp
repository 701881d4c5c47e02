// Rectangles, screen fills, lines, frames and the drag outline.
//
// Lines, frames and the outline are made of put_pixel calls and work in any
// mode; rows and columns among them go through the fills, which set the same
// pixels. Rectangle and screen fills have byte-wise routines for the CGA,
// linear one-bit and planar modes: each row splits into a partial first
// byte, a run of whole bytes and a partial last byte, and each part is done
// for all rows before the next, so the planar fill writes the Bit Mask
// register once per partial column and once for all whole bytes.
#include "gfx/draw.h"

#include "core/settings.h"
#include "gfx/video.h"
#include "platform/bios.h"
#include "platform/memory.h"

namespace {

constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;

// Columns x .. x+w-1 of a row as frame-buffer bytes: a partial first byte
// (or the only one), a run of whole bytes, a partial last byte right after
// the run; a mask of 0 for a part that is not there.
struct ByteSpan {
  uint16_t first_byte;
  uint8_t first_mask;
  uint8_t last_mask;
  uint16_t whole_start;
  uint16_t whole_count;
};

// x >= 0, w > 0 (after clipping).
inline ByteSpan split_span(uint16_t x, uint16_t w) {
  const unsigned end = static_cast<unsigned>(x) + w;
  const uint16_t first = static_cast<uint16_t>(x >> 3), last = static_cast<uint16_t>((end - 1) >> 3);
  const uint8_t head = static_cast<uint8_t>(0xFF >> (x & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) return {first, static_cast<uint8_t>(head & tail), 0, 0, 0};
  const uint8_t first_mask = head == 0xFF ? 0 : head, last_mask = tail == 0xFF ? 0 : tail;
  const uint16_t start = first_mask ? static_cast<uint16_t>(first + 1) : first;
  const uint16_t stop = last_mask ? last : static_cast<uint16_t>(last + 1);
  return {first, first_mask, last_mask, start, static_cast<uint16_t>(stop - start)};
}

// The bit update of column `byte` in rows y .. y+h-1. Most columns are the
// ends of a line one row high: those are one byte.
void or_and_column(uint16_t byte, uint8_t mask, int16_t y, uint16_t h, uint8_t colour) {
  const RowSteps at = row_steps(static_cast<uint16_t>(byte << 3), static_cast<uint16_t>(y));
  if (h == 1)
    video_update_bits(video_memory.segment, at.offset, mask, colour != 0);
  else
    video_column_bits(video_memory.segment, at.offset, at.even, at.odd, h, mask, colour != 0);
}

// The run of whole bytes of rows y .. y+h-1.
void fill_whole_bytes(const ByteSpan& s, int16_t y, uint16_t h, uint8_t value) {
  const RowSteps at = row_steps(static_cast<uint16_t>(s.whole_start << 3), static_cast<uint16_t>(y));
  if (h == 1)
    video_fill(video_memory.segment, at.offset, value, s.whole_count);
  else
    video_fill_rows(video_memory.segment, at.offset, at.even, at.odd, h, value, s.whole_count);
}

// CGA and linear one-bit.
void fill_one_bit(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t colour) {
  const ByteSpan s = split_span(static_cast<uint16_t>(x), w);
  if (s.first_mask) or_and_column(s.first_byte, s.first_mask, y, h, colour);
  if (s.whole_count) fill_whole_bytes(s, y, h, colour ? 0xFF : 0x00);
  if (s.last_mask)
    or_and_column(static_cast<uint16_t>(s.whole_start + s.whole_count), s.last_mask, y, h, colour);
}

void planar_column(uint16_t byte, uint8_t mask, int16_t y, uint16_t h, uint8_t colour) {
  const uint16_t seg = video_memory.segment;
  const RowSteps at = row_steps(static_cast<uint16_t>(byte << 3), static_cast<uint16_t>(y));
  // The mask, then each byte read first, which loads the latches.
  if (h == 1) {
    video_latch_write(seg, at.offset, mask, colour);
    return;
  }
  port_out(kGcData, mask);
  video_column_write(seg, at.offset, at.even, h, colour);
}

void fill_planar(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t colour) {
  if (planar_state != 0) {
    port_out(kGcIndex, 0x05);
    port_out(kGcData, 0x02);
    port_out(kGcIndex, 0x08);
    planar_state = 0;
  }
  const ByteSpan s = split_span(static_cast<uint16_t>(x), w);
  if (s.first_mask) planar_column(s.first_byte, s.first_mask, y, h, colour);
  if (s.whole_count) {
    port_out(kGcData, 0xFF);
    fill_whole_bytes(s, y, h, colour);
  }
  if (s.last_mask)
    planar_column(static_cast<uint16_t>(s.whole_start + s.whole_count), s.last_mask, y, h, colour);
}

void fill_pixels(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t colour) {
  for (uint16_t r = 0; r < h; ++r)
    for (uint16_t c = 0; c < w; ++c)
      put_pixel(static_cast<uint16_t>(x + c), static_cast<uint16_t>(y + r), colour);
}

// The rubber-band outline's save-under: 2w + 2h + 9 pixels.
struct Outline {
  uint8_t* buffer = nullptr;
  int16_t x = 0, y = 0, w = 0, h = 0;
};
Outline outline;

long outline_size(int16_t w, int16_t h) { return 2L * w + 2L * h + 9; }

// Visits the frame's pixels in save-under order: top row, bottom row, left
// column, right column (one pixel longer), each from its last pixel back to
// its first.
template <typename Visit>
void for_each_outline_pixel(int16_t x, int16_t y, int16_t w, int16_t h, Visit visit) {
  const int left = x - 1, right = x + w, top = y - 1, bottom = y + h;
  long i = 0;
  for (int c = right; c >= left; --c) visit(i++, c, top);
  for (int c = right; c >= left; --c) visit(i++, c, bottom);
  for (int r = bottom; r >= top; --r) visit(i++, left, r);
  for (int r = bottom + 1; r >= top; --r) visit(i++, right, r);
}

void outline_save_and_draw(int16_t x, int16_t y, int16_t w, int16_t h) {
  uint8_t* buffer = outline.buffer;
  for_each_outline_pixel(x, y, w, h, [buffer](long i, int px, int py) {
    buffer[i] = get_pixel(static_cast<uint16_t>(px), static_cast<uint16_t>(py));
  });
  outline.x = x;
  outline.y = y;
  outline.w = w;
  outline.h = h;
  draw_frame(x, y, w, h, FRAME_RAISED);
}

void outline_restore() {
  const uint8_t* buffer = outline.buffer;
  for_each_outline_pixel(outline.x, outline.y, outline.w, outline.h,
                         [buffer](long i, int px, int py) {
                           put_pixel(static_cast<uint16_t>(px), static_cast<uint16_t>(py), buffer[i]);
                         });
}

// A new buffer for a w x h outline; false (and no buffer) when it cannot be had.
bool outline_allocate(int16_t w, int16_t h) {
  const long size = outline_size(w, h);
  if (w < 0 || h < 0 || size <= 0) return false;
  outline.buffer = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(size)));
  return outline.buffer != nullptr;
}

void outline_release() {
  if (outline.buffer) mem_free(outline.buffer);
  outline.buffer = nullptr;
}

}  // namespace

bool clip_rect(int16_t& x, int16_t& y, uint16_t& w, uint16_t& h) {
  if (y < 0) {
    if (-static_cast<int>(y) >= h) return false;
    h = static_cast<uint16_t>(h + y);
    y = 0;
  }
  if (x < 0) {
    if (-static_cast<int>(x) >= w) return false;
    w = static_cast<uint16_t>(w + x);
    x = 0;
  }
  if (static_cast<uint16_t>(y) > screen_height || static_cast<uint16_t>(x) > screen_width) return false;
  // Summed wide, so a huge w or h cannot wrap past the edge test.
  if (static_cast<unsigned>(y) + h > screen_height) h = static_cast<uint16_t>(screen_height - y);
  if (static_cast<unsigned>(x) + w > screen_width) w = static_cast<uint16_t>(screen_width - x);
  return true;
}

void fill_rect(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t colour) {
  if (!clip_rect(x, y, w, h) || w == 0 || h == 0) return;
  switch (video_mode) {
    case 16:
    case 18:
      fill_planar(x, y, w, h, colour);
      break;
    case 15:
    case 17:
    case 6:
      fill_one_bit(x, y, w, h, colour);
      break;
    default:
      fill_pixels(x, y, w, h, colour);
      break;
  }
}

void fill_screen(uint8_t colour) {
  const uint16_t seg = video_memory.segment;
  const uint16_t frame_bytes = static_cast<uint16_t>(screen_width / 8 * screen_height);
  switch (video_mode) {
    case 16:
    case 18:
      port_out(kGcIndex, 0x05);
      port_out(kGcData, 0x02);
      port_out(kGcIndex, 0x08);
      port_out(kGcData, 0xFF);
      planar_state = 0;
      video_fill(seg, 0, colour, frame_bytes);
      break;
    case 15:
    case 17:
      video_fill(seg, 0, colour ? 0xFF : 0x00, frame_bytes);
      break;
    case 6:
      // The colour byte is an 8-pixel pattern: 55h gives every other column.
      video_fill(seg, 0, colour, 8000);
      video_fill(seg, 0x2000, colour, 8000);
      break;
    default:
      for (uint16_t y = 0; y < screen_height; ++y)
        for (uint16_t x = 0; x < screen_width; ++x) put_pixel(x, y, colour);
      break;
  }
}

void draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour) {
  // Rows and columns are the same pixels as a one-pixel fill of the part
  // on the screen, which writes them a byte at a time.
  if (y0 == y1 || x0 == x1) {
    const int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    const int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    const int l = left < 0 ? 0 : left, t = top < 0 ? 0 : top;
    const int r = right < screen_width ? right : screen_width - 1;
    const int b = bottom < screen_height ? bottom : screen_height - 1;
    if (l <= r && t <= b)
      fill_rect(static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<uint16_t>(r - l + 1),
                static_cast<uint16_t>(b - t + 1), colour);
    return;
  }
  int x = x0, y = y0;
  put_pixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
  const int dx = x1 - x0, dy = y1 - y0;
  const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const int steps = adx > ady ? adx : ady;
  // The long axis steps every time; the short one when its error has built
  // up half a step (so adx = ady steps diagonally, dy = 0 never in y).
  const int long_len = steps, short_len = adx > ady ? ady : adx;
  const bool x_long = adx >= ady;
  int error = 0;
  for (int i = 0; i < steps; ++i) {
    error += short_len;
    const bool short_step = 2 * error >= long_len && short_len != 0;
    if (short_step) error -= long_len;
    if (x_long || short_step) x += sx;
    if (!x_long || short_step) y += sy;
    put_pixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
  }
}

void draw_frame(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t style) {
  uint8_t top, left, right, bottom;
  const uint8_t light = settings.frame_light_colour, dark = settings.frame_dark_colour;
  switch (style) {
    case FRAME_RAISED: top = left = light; right = bottom = dark; break;
    case FRAME_SUNKEN: top = left = dark; right = bottom = light; break;
    case FRAME_LIGHT: top = left = right = bottom = light; break;
    case FRAME_ERASE: top = left = right = bottom = settings.desktop_colour; break;
    default: top = left = right = bottom = dark; break;  // FRAME_DARK and unknown styles
  }
  const int16_t x0 = static_cast<int16_t>(x - 1), y0 = static_cast<int16_t>(y - 1);
  const int16_t x1 = static_cast<int16_t>(x + w), y1 = static_cast<int16_t>(y + h);
  draw_line(x0, y0, x1, y0, top);
  draw_line(x0, y0, x0, y1, left);
  draw_line(x1, y0, x1, y1, right);
  draw_line(x0, y1, x1, y1, bottom);
}

void drag_outline_reset() { outline = Outline{}; }

void drag_outline(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t mode) {
  switch (mode) {
    case OUTLINE_BEGIN:
      outline_release();  // a drag that never ended leaves no block behind
      if (outline_allocate(w, h)) outline_save_and_draw(x, y, w, h);
      break;
    case OUTLINE_MOVE:
    case OUTLINE_RESIZE:
      if (!outline.buffer) return;
      outline_restore();
      // A move whose size differs from the saved one would not fit the
      // buffer; it gets a new one, as a resize does.
      if (mode == OUTLINE_RESIZE || w != outline.w || h != outline.h) {
        outline_release();
        if (!outline_allocate(w, h)) return;
      }
      outline_save_and_draw(x, y, w, h);
      break;
    case OUTLINE_END:
      outline_release();
      break;
    default:
      break;
  }
}
