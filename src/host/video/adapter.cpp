// Modes, memory decoding, the controller's ports and the text screen.
#include "host/video/adapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/video/bios_registers.h"
#include "host/video/palette.h"

namespace host {

namespace {

// A four-bit plane set spread to one byte per plane: bit p -> byte p = FFh.
constexpr uint32_t expand4(uint8_t bits) {
  return ((bits & 1) ? 0x000000FFu : 0) | ((bits & 2) ? 0x0000FF00u : 0) |
         ((bits & 4) ? 0x00FF0000u : 0) | ((bits & 8) ? 0xFF000000u : 0);
}

// Tabulated at compile time because the planar paths look up nibbles on each access; kExpand4[5]
// is 0x00FF00FF, planes 0 and 2.
constexpr uint32_t kExpand4[16] = {
    expand4(0), expand4(1), expand4(2),  expand4(3),  expand4(4),  expand4(5),
    expand4(6), expand4(7), expand4(8),  expand4(9),  expand4(10), expand4(11),
    expand4(12), expand4(13), expand4(14), expand4(15),
};

constexpr uint32_t spread(uint8_t byte) { return byte * 0x01010101u; }

// Callers pass the whole data rotate register, so the mask with 7 drops the function select in
// bits 3-4. Rotating 81h by 1 gives 40h | 80h = C0h.
constexpr uint8_t rotate_right(uint8_t v, unsigned n) {
  n &= 7;
  return n ? static_cast<uint8_t>((v >> n) | (v << (8 - n))) : v;
}

constexpr uint32_t kPlanarBase = 0xA0000;
// Counts addresses, not bytes of storage: planes_ has one 32-bit word for each, linear_ one byte.
constexpr uint32_t kPlanarSize = 0x10000;
constexpr uint32_t kB800Base = 0xB8000;
constexpr uint32_t kB800Size = 0x8000;
constexpr uint16_t kBlank = 0x0720;  // space on light grey, as the BIOS clears

// Bits of the sequencer registers 00h-04h that the card implements (the
// others read back as 0).
constexpr uint8_t kSeqBits[5] = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};

}  // namespace

// The buffers get their full size before set_mode() fills them. The bounds checks against
// window_size_ rely on these sizes.
Adapter::Adapter()
    : planes_(kPlanarSize, 0), linear_(kPlanarSize, 0), b800_(kB800Size, 0) {
  set_mode(3);
}

// Sets geometry and window first, then palette, memory, registers and cursor. The byte counter,
// the port log and the logging switch carry over from the previous mode.
void Adapter::set_mode(uint8_t mode) {
  mode_ = mode;
  // The defaults are a 640x200 picture in the A000h window; the cases below change only what
  // differs, so mode 13h keeps the height of 200.
  width_ = 640;
  height_ = 200;
  window_base_ = kPlanarBase;
  window_size_ = kPlanarSize;
  switch (mode) {
    case 0x03:
      family_ = Family::Text;
      height_ = 400;
      window_base_ = kB800Base;
      window_size_ = kB800Size;
      break;
    case 0x06:
      family_ = Family::Cga;
      window_base_ = kB800Base;
      window_size_ = kB800Size;
      break;
    case 0x0F:
      family_ = Family::Planar2;
      height_ = 350;
      break;
    case 0x10:
      family_ = Family::Planar16;
      height_ = 350;
      break;
    case 0x11:
      family_ = Family::Planar2;
      height_ = 480;
      break;
    case 0x12:
      family_ = Family::Planar16;
      height_ = 480;
      break;
    case 0x13:
      family_ = Family::Linear256;
      width_ = 320;
      break;
    default:
      // 0Eh, and every mode number this card does not know: 640x200 in
      // sixteen colours, planar. The shell draws such modes one bit per
      // pixel through write mode 0 with all four planes enabled, which this
      // shows white on black.
      family_ = Family::Planar16;
      break;
  }

  switch (family_) {
    case Family::Text:
      max_index_ = 15;
      for (int i = 0; i < 16; ++i) palette_[i] = video::kEgaPalette[i];
      for (int i = 16; i < 256; ++i) palette_[i] = 0;
      break;
    case Family::Cga:
    case Family::Planar2:
      // Index 0 is black and every other entry white.
      max_index_ = 1;
      palette_[0] = 0x000000;
      for (int i = 1; i < 256; ++i) palette_[i] = 0xFFFFFF;
      break;
    case Family::Planar16:
      max_index_ = 15;
      for (int i = 0; i < 16; ++i) palette_[i] = video::kEgaPalette[i];
      for (int i = 16; i < 256; ++i) palette_[i] = 0;
      break;
    case Family::Linear256:
      max_index_ = 255;
      video::vga_default_palette(palette_);
      break;
  }

  // All three buffers are cleared whatever the family, so no contents of an earlier mode show up
  // after a later switch.
  std::fill(planes_.begin(), planes_.end(), 0u);
  std::fill(linear_.begin(), linear_.end(), uint8_t{0});
  if (family_ == Family::Text) {
    // Blanks the full 32 KB, beyond the 4000 bytes on screen: 20h at even offsets, 07h at odd
    // ones.
    for (size_t i = 0; i < b800_.size(); i += 2) {
      b800_[i] = kBlank & 0xFF;
      b800_[i + 1] = kBlank >> 8;
    }
  } else {
    std::fill(b800_.begin(), b800_.end(), uint8_t{0});
  }

  // Must come before the cursor calls. It leaves bit 5 of CRTC register 0Ah clear, while
  // cursor_visible_ may still be false from before; set_cursor_visible(true) then brings the flag
  // into line.
  reset_registers();
  set_cursor(0, 0);
  set_cursor_visible(true);
  touch();
}

// Looks the values up by mode_, so set_mode() has to store the new mode first.
void Adapter::reset_registers() {
  const video::BiosRegisters& r = video::bios_registers(mode_);
  gc_index_ = 0;
  set_reset_ = r.gc[0x00];
  enable_set_reset_ = r.gc[0x01];
  color_compare_ = r.gc[0x02];
  data_rotate_ = r.gc[0x03];
  read_map_select_ = r.gc[0x04];
  gc_mode_ = r.gc[0x05];
  gc_misc_ = r.gc[0x06];
  color_dont_care_ = r.gc[0x07];
  bit_mask_ = r.gc[0x08];
  latches_ = 0;
  seq_index_ = 0;
  std::memcpy(seq_regs_, r.seq, sizeof seq_regs_);
  // The map mask lives in its own field, and the ports read and write that one; entry 2 of
  // seq_regs_ keeps the value copied here.
  map_mask_ = r.seq[0x02];
  crtc_index_ = 0;
  std::memset(crtc_regs_, 0, sizeof crtc_regs_);
  crtc_regs_[0x0A] = 0x0E;  // cursor on scan lines 14-15
  crtc_regs_[0x0B] = 0x0F;
}

// ---------------------------------------------------------------- memory

uint8_t Adapter::read(uint16_t segment, uint16_t offset) {
  // The subtraction is unsigned, so an address below the window wraps to a huge number and the
  // single comparison rejects both sides. With the window at A0000h, 9000h:0 gives FFFF0000h and
  // B800h:0 gives 18000h, both past the size of 10000h.
  const uint32_t a = (static_cast<uint32_t>(segment) << 4) + offset - window_base_;
  if (a >= window_size_) return 0xFF;
  switch (family_) {
    case Family::Text:
    case Family::Cga:
      return b800_[a];
    case Family::Linear256:
      return linear_[a];
    default:
      return read_planar(a);
  }
}

void Adapter::write(uint16_t segment, uint16_t offset, uint8_t v) {
  const uint32_t a = (static_cast<uint32_t>(segment) << 4) + offset - window_base_;
  if (a >= window_size_) return;
  // Reached only for decoded addresses, so dropped writes are not counted and do not bump the
  // generation.
  ++bytes_written_;
  switch (family_) {
    case Family::Text:
    case Family::Cga:
      b800_[a] = v;
      break;
    case Family::Linear256:
      linear_[a] = v;
      break;
    default:
      write_planar(a, v);
      break;
  }
  touch();
}

// Gives the same memory as `count` calls of write(), but bumps the generation once on the fast
// paths. No latch is loaded, as these are writes only.
void Adapter::fill(uint16_t segment, uint16_t offset, uint8_t v, uint16_t count) {
  if (count == 0) return;
  const uint32_t a = window_offset(segment, offset);
  // Offsets wrap at 64 KB as a 16-bit DI would; only the unwrapped run that
  // lies inside the window can be done in one go.
  if (a >= window_size_ || a + count > window_size_ || static_cast<uint32_t>(offset) + count > 0x10000) {
    // Also serves runs that straddle the window's end: in text mode, offset 7FF0h with a count of
    // 20h stores 16 bytes and write() drops the other 16.
    for (uint16_t i = 0; i < count; ++i) write(segment, static_cast<uint16_t>(offset + i), v);
    return;
  }
  if (flat()) {
    uint8_t* base = family_ == Family::Linear256 ? linear_.data() : b800_.data();
    std::memset(base + a, v, count);
  } else if (plain_fill()) {
    fill_planes(a, count, source_planes(v));
  } else {
    // Here the latches or the bit mask take part in the result, so each byte goes through
    // write_planar(). write() does its own counting, hence the return before the shared total
    // below.
    for (uint16_t i = 0; i < count; ++i) write(segment, static_cast<uint16_t>(offset + i), v);
    return;
  }
  bytes_written_ += count;
  touch();
}

namespace {

// `count` copies of `word` from `p` on, four at a time where there are four.
void fill_words(uint32_t* p, uint32_t count, uint32_t word) {
  // The overlapping store at the end reaches back four words from the end, so it needs at least
  // four words to stay inside the run.
  if (count < 4) {
    for (uint32_t i = 0; i < count; ++i) p[i] = word;
    return;
  }
  using Words4 = uint32_t __attribute__((vector_size(16)));
  // Stored with memcpy, so `p` needs no 16-byte alignment.
  const Words4 four = {word, word, word, word};
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::memcpy(p + i, &four, sizeof four);
    std::memcpy(p + i + 4, &four, sizeof four);
  }
  if (i + 4 <= count) {
    std::memcpy(p + i, &four, sizeof four);
    i += 4;
  }
  // For a count of 7, words 0-3 are already done and this writes words 3-6; word 3 gets the same
  // value twice.
  if (i < count) std::memcpy(p + count - 4, &four, sizeof four);  // the last four, again in part
}

}  // namespace

// Does no bounds check, count or touch(); fill() has done the first and does the others. `word`
// must already be the final plane data, since the bit mask and logical function are not applied
// here.
void Adapter::fill_planes(uint32_t address, uint32_t count, uint32_t word) {
  const uint32_t planes = kExpand4[map_mask_ & 0x0F];
  uint32_t* p = planes_.data() + address;
  if (planes == 0xFFFFFFFFu) {
    fill_words(p, count, word);
    return;
  }
  const uint32_t data = word & planes;
  // Planes outside the map mask keep their old bytes, which takes a read and merge of every word.
  for (uint32_t i = 0; i < count; ++i) p[i] = (p[i] & ~planes) | data;
}

// The register write has to come first: it usually sets the bit mask that the memory write then
// uses. It goes to whichever register gc_index_ selects, so the write mode is tested only
// afterwards, in rewrite_planar().
void Adapter::latch_write(uint16_t segment, uint16_t offset, uint8_t data, uint8_t v) {
  // gc_data() does not log, so the entry port_out() would have made is added by hand.
  if (logging_) port_log_.push_back({0x3CF, data});
  gc_data(data);
  const uint32_t a = window_offset(segment, offset);
  // Flat memory and addresses outside the window take the ordinary calls, which do their own
  // bounds check and counting.
  if (!planar() || a >= window_size_) {
    (void)read(segment, offset);
    write(segment, offset, v);
    return;
  }
  rewrite_planar(a, v);
  ++bytes_written_;
  touch();
}

// The caller guarantees that `a` is inside the window, and does the counting and touch().
void Adapter::rewrite_planar(uint32_t a, uint8_t v) {
  latches_ = planes_[a];
  if (!plain_write_mode_2()) {
    write_planar(a, v);
    return;
  }
  // Only bits in both the bit mask and an enabled plane change. With bit mask 80h, all planes on
  // and colour 4, `take` is 80808080h and the colour part 00800000h: the leftmost pixel gets plane
  // 2 set and planes 0, 1 and 3 cleared. Latches and memory are equal here, so one merge covers
  // both masks.
  const uint32_t take = spread(bit_mask_) & kExpand4[map_mask_ & 0x0F];
  planes_[a] = (latches_ & ~take) | (kExpand4[v & 0x0F] & take);
}

// Planar memory goes through read() and write(), so the latches are loaded and the write mode
// applies. Outside the window the read gives FFh and the write is dropped.
void Adapter::update_bits(uint16_t segment, uint16_t offset, uint8_t mask, bool set) {
  const uint32_t a = window_offset(segment, offset);
  if (!flat() || a >= window_size_) {
    const uint8_t b = read(segment, offset);
    write(segment, offset, set ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask));
    return;
  }
  uint8_t& b = flat_bytes()[a];
  b = set ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
  ++bytes_written_;
  touch();
}

namespace {

// The byte masks of an eight-pixel row `shift` (0-7) pixels into its first byte.
inline uint8_t first_byte(uint8_t row, unsigned shift) { return static_cast<uint8_t>(row >> shift); }
// The part of the row pushed out of the first byte: row F0h at shift 6 gives 03h there and C0h
// here. At shift 0 this is 0.
inline uint8_t second_byte(uint8_t row, unsigned shift) {
  return static_cast<uint8_t>((row << 8 >> shift) & 0xFF);
}

// put(offset, mask) for each byte mask of the glyph rows that is not 0, in
// order: the plain steps of the glyph helpers.
template <typename Put>
[[gnu::noinline]] void rows_each(uint16_t offset, uint16_t step_even, uint16_t step_odd,
                                 const uint8_t* rows, uint16_t count, uint8_t shift, Put put) {
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t m0 = first_byte(rows[i], shift), m1 = second_byte(rows[i], shift);
    // A mask of 0 makes no call at all, so it leaves no log entry, latch load or counted byte. The
    // fast paths must skip the same ones.
    if (m0) put(offset, m0);
    if (m1) put(static_cast<uint16_t>(offset + 1), m1);
    offset = static_cast<uint16_t>(offset + ((i & 1) ? step_odd : step_even));
  }
}

}  // namespace

// Each helper below has a fast path for the bytes wholly inside the window
// in the set-up the shell's routines use, and otherwise does the plain
// single-byte steps one after the other.

void Adapter::fill_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                        uint16_t rows, uint8_t v, uint16_t count) {
  // The planar fast path needs plain_fill(), where a byte's result depends on neither latches nor
  // old bits of the enabled planes. rows_inside() then vouches for all rows at once, so the loops
  // carry no checks.
  uint32_t first = 0;
  if (count == 0 || (!flat() && !plain_fill()) ||
      !rows_inside(segment, offset, step_even, step_odd, rows, count, first)) {
    fill_rows_each(segment, offset, step_even, step_odd, rows, v, count);
    return;
  }
  // The steps are 16-bit offsets, so a backward step arrives as a large number. On the CGA banks,
  // 2000h leads to the odd row and E050h, which is -1FB0h, back to the next even one, 80 bytes
  // past the first.
  const std::ptrdiff_t even = static_cast<int16_t>(step_even);
  const std::ptrdiff_t odd = static_cast<int16_t>(step_odd);
  if (flat()) {
    uint8_t* p = flat_bytes() + first;
    // `r` is already incremented when the step is chosen, so an odd `r` means an even row was just
    // done. fill_rows_each() tests before its increment, which is why its choice looks reversed.
    for (uint16_t r = 0; r < rows; ++r, p += (r & 1) ? even : odd) std::memset(p, v, count);
  } else {
    // The planes a byte gets do not depend on where it is: worked out once.
    const uint32_t word = source_planes(v);
    const uint32_t planes = kExpand4[map_mask_ & 0x0F];
    uint32_t* p = planes_.data() + first;
    for (uint16_t r = 0; r < rows; ++r, p += (r & 1) ? even : odd) {
      if (planes == 0xFFFFFFFFu) {
        fill_words(p, count, word);
      } else {
        for (uint16_t i = 0; i < count; ++i) p[i] = (p[i] & ~planes) | (word & planes);
      }
    }
  }
  bytes_written_ += uint32_t{rows} * count;
  touch();
}

// Each fill() checks its own row, so rows may lie partly or wholly outside the window, and the
// offset wraps at 64 KB.
void Adapter::fill_rows_each(uint16_t segment, uint16_t offset, uint16_t step_even,
                             uint16_t step_odd, uint16_t rows, uint8_t v, uint16_t count) {
  for (uint16_t r = 0; r < rows; ++r) {
    fill(segment, offset, v, count);
    offset = static_cast<uint16_t>(offset + ((r & 1) ? step_odd : step_even));
  }
}

void Adapter::column_write(uint16_t segment, uint16_t offset, uint16_t pitch, uint16_t count,
                           uint8_t v) {
  uint32_t first = 0;
  // A pitch of 8000h or more counts as backward and is turned down by rows_inside(), so the code
  // below can add `pitch` unsigned.
  if (!planar() || !plain_write_mode_2() ||
      !rows_inside(segment, offset, pitch, pitch, count, 1, first)) {
    column_write_each(segment, offset, pitch, count, v);
    return;
  }
  // The same bits of every byte take the colour; the latches are left with
  // the last byte.
  const uint32_t take = spread(bit_mask_) & kExpand4[map_mask_ & 0x0F];
  const uint32_t keep = ~take, colour = kExpand4[v & 0x0F] & take;
  uint32_t* p = planes_.data() + first;
  // Starts at 1 to hold back the last byte, whose old contents must end up in the latches. For a
  // count of 6 the block of four does bytes 0-3, the single loop byte 4, and the lines after it
  // byte 5.
  uint16_t i = 1;
  for (; i + 4 <= count; i += 4, p += 4 * pitch) {
    p[0] = (p[0] & keep) | colour;
    p[pitch] = (p[pitch] & keep) | colour;
    p[2 * pitch] = (p[2 * pitch] & keep) | colour;
    p[3 * pitch] = (p[3 * pitch] & keep) | colour;
  }
  for (; i < count; ++i, p += pitch) *p = (*p & keep) | colour;
  // Loaded before the byte is changed, as the read of the plain sequence would do.
  latches_ = *p;
  *p = (latches_ & keep) | colour;
  bytes_written_ += count;
  touch();
}

// The read is made for its side effect: it loads the latches, from which the following write takes
// the bits it must keep.
void Adapter::column_write_each(uint16_t segment, uint16_t offset, uint16_t pitch, uint16_t count,
                                uint8_t v) {
  for (uint16_t i = 0; i < count; ++i, offset = static_cast<uint16_t>(offset + pitch)) {
    (void)read(segment, offset);
    write(segment, offset, v);
  }
}

void Adapter::column_bits(uint16_t segment, uint16_t offset, uint16_t step_even,
                          uint16_t step_odd, uint16_t count, uint8_t mask, bool set) {
  uint32_t first = 0;
  if (!flat() || !rows_inside(segment, offset, step_even, step_odd, count, 1, first)) {
    column_bits_each(segment, offset, step_even, step_odd, count, mask, set);
    return;
  }
  // Two rows a turn: the first's byte, then the one `step_even` on.
  const uint8_t keep = static_cast<uint8_t>(~mask), ink = set ? mask : 0x00;
  uint8_t* p = flat_bytes() + first;
  const std::ptrdiff_t even = static_cast<int16_t>(step_even);
  // Distance between rows of the same parity: steps of 2000h and E050h add up to 80 bytes.
  const std::ptrdiff_t pair = even + static_cast<int16_t>(step_odd);
  uint16_t i = 0;
  for (; i + 2 <= count; i += 2, p += pair) {
    p[0] = static_cast<uint8_t>((p[0] & keep) | ink);
    p[even] = static_cast<uint8_t>((p[even] & keep) | ink);
  }
  // An odd count leaves one even row, and `p` already stands on it.
  if (i < count) *p = static_cast<uint8_t>((*p & keep) | ink);
  bytes_written_ += count;
  touch();
}

void Adapter::column_bits_each(uint16_t segment, uint16_t offset, uint16_t step_even,
                               uint16_t step_odd, uint16_t count, uint8_t mask, bool set) {
  for (uint16_t i = 0; i < count; ++i) {
    update_bits(segment, offset, mask, set);
    offset = static_cast<uint16_t>(offset + ((i & 1) ? step_odd : step_even));
  }
}

void Adapter::latch_write_rows(uint16_t segment, uint16_t offset, uint16_t step_even,
                               uint16_t step_odd, const uint8_t* rows, uint16_t count,
                               uint8_t shift, uint8_t v) {
  // Reduced before either path, so both split the rows alike.
  shift &= 7;
  uint32_t first = 0;
  // Each condition protects an effect the fast path skips: a log wants every mask, another index
  // would send the masks to another register, and other write modes need write_planar(). The width
  // of 2 applies even if the second masks are all 0, so a glyph in the window's last byte goes the
  // slow way.
  if (logging_ || !planar() || gc_index_ != 0x08 || !plain_write_mode_2() ||
      !rows_inside(segment, offset, step_even, step_odd, count, 2, first)) {
    rows_each(offset, step_even, step_odd, rows, count, shift,
              [&](uint16_t at, uint8_t m) { latch_write(segment, at, m, v); });
    return;
  }
  // Each mask goes to the bit mask register, which is all its 3CFh write
  // does with the index at 08h, and the write mode stays the same, so with
  // no log to keep only the last mask and the last latch load are left to see.
  const uint32_t planes = kExpand4[map_mask_ & 0x0F];
  const uint32_t colour = kExpand4[v & 0x0F] & planes;
  // The registers are worked on in locals and stored once after the loop. With no mask to write
  // they go back unchanged, as in the plain steps.
  uint32_t latch = latches_;
  uint8_t mask = bit_mask_;
  uint32_t written = 0;
  const auto put = [&](uint32_t* p, uint8_t m) {
    mask = m;
    // Reads memory afresh for each mask, so rows that land on the same byte build on one another.
    latch = *p;
    const uint32_t take = spread(m) & planes;
    *p = (latch & ~take) | (colour & take);
    ++written;
  };
  uint32_t* p = planes_.data() + first;
  const std::ptrdiff_t even = static_cast<int16_t>(step_even);
  const std::ptrdiff_t odd = static_cast<int16_t>(step_odd);
  for (uint16_t i = 0; i < count; ++i, p += (i & 1) ? even : odd) {
    const uint8_t row = rows[i];
    // `continue` still runs the step in the loop header, so a blank row moves `p` on but leaves
    // latch and mask alone.
    if (!row) continue;
    if (const uint8_t m0 = first_byte(row, shift)) put(p, m0);
    if (const uint8_t m1 = second_byte(row, shift)) put(p + 1, m1);
  }
  latches_ = latch;
  bit_mask_ = mask;
  bytes_written_ += written;
  if (written) touch();
}

void Adapter::update_bits_rows(uint16_t segment, uint16_t offset, uint16_t step_even,
                               uint16_t step_odd, const uint8_t* rows, uint16_t count,
                               uint8_t shift, bool set) {
  shift &= 7;
  uint32_t first = 0;
  if (!flat() || !rows_inside(segment, offset, step_even, step_odd, count, 2, first)) {
    rows_each(offset, step_even, step_odd, rows, count, shift,
              [&](uint16_t at, uint8_t m) { update_bits(segment, at, m, set); });
    return;
  }
  // Both bytes of a row at once, the first in the low half as memory holds
  // them; a half whose mask is 0 is written back as it was.
  uint8_t* const base = flat_bytes() + first;
  const std::ptrdiff_t even = static_cast<int16_t>(step_even);
  const std::ptrdiff_t pair = even + static_cast<int16_t>(step_odd);
  uint32_t written = 0;
  // Takes the operation as a parameter, so set or clear is decided once outside the row loop.
  const auto each_row = [&](auto update) {
    const auto put = [&](uint8_t* p, unsigned row) {
      // For row F0h at shift 6 this is 03C0h, and swapped C003h. A little-endian host keeps the
      // low half at the lower address, so 03h meets the first byte and C0h the second.
      const uint16_t masks = static_cast<uint16_t>((row << 8) >> shift);  // first byte's on top
      const uint16_t mask = static_cast<uint16_t>(masks << 8 | masks >> 8);
      uint16_t both;
      // memcpy because the pair may start at an odd address.
      std::memcpy(&both, p, 2);
      both = update(both, mask);
      std::memcpy(p, &both, 2);
      // Counts the masks that are not 0, as the single-byte steps would, although two bytes are
      // stored: the first mask is non-zero exactly when `masks` exceeds FFh.
      written += (masks > 0xFF) + ((masks & 0xFF) != 0);
    };
    uint8_t* p = base;
    uint16_t i = 0;
    for (; i + 2 <= count; i += 2, p += pair) {
      if (rows[i]) put(p, rows[i]);
      if (rows[i + 1]) put(p + even, rows[i + 1]);
    }
    if (i < count && rows[i]) put(p, rows[i]);
  };
  if (set)
    each_row([](uint16_t both, uint16_t mask) { return static_cast<uint16_t>(both | mask); });
  else
    each_row([](uint16_t both, uint16_t mask) { return static_cast<uint16_t>(both & ~mask); });
  bytes_written_ += written;
  if (written) touch();
}

uint8_t Adapter::read_planar(uint32_t address) {
  latches_ = planes_[address];
  // Read mode 0 returns one plane's byte; map select 2 shifts by 16.
  if (!(gc_mode_ & 0x08)) return static_cast<uint8_t>(latches_ >> (8 * (read_map_select_ & 3)));
  // Read mode 1: a bit is set where the pixel's colour matches the colour
  // compare register in every plane that colour don't care includes.
  const uint32_t diff =
      (latches_ ^ kExpand4[color_compare_ & 0x0F]) & kExpand4[color_dont_care_ & 0x0F];
  // Folds the planes together, so a bit is set where at least one compared plane differs. With
  // plane 0 at F0h, the others 0, compare 1 and all planes included, this is 0Fh and the result
  // F0h. With no plane included every pixel matches and the read gives FFh.
  const uint8_t any = static_cast<uint8_t>(diff | diff >> 8 | diff >> 16 | diff >> 24);
  return static_cast<uint8_t>(~any);
}

// Valid for write modes 0 and 2 only; write_planar() handles 1 and 3 itself.
uint32_t Adapter::source_planes(uint8_t v) const {
  if ((gc_mode_ & 3) == 2) return kExpand4[v & 0x0F];
  const uint32_t esr = kExpand4[enable_set_reset_ & 0x0F];
  // Planes with enable set/reset on take their set/reset bit for all eight pixels, the others the
  // rotated CPU byte. For 0Fh unrotated, with only plane 1 enabled and set, the word is 0F0FFF0Fh.
  return (spread(rotate_right(v, data_rotate_)) & ~esr) | (kExpand4[set_reset_ & 0x0F] & esr);
}

// Uses the latches as the last planar read left them and does not load them, so a read must come
// first wherever old bits are to survive.
void Adapter::write_planar(uint32_t address, uint8_t v) {
  uint32_t data;
  uint32_t mask = spread(bit_mask_);
  switch (gc_mode_ & 3) {
    case 0:
    case 2:
      data = source_planes(v);
      break;
    case 1:
      // Write mode 1 stores the latches and ignores the CPU byte, the bit mask and the logical
      // function; this copies four planes with one read and one write. The map mask still applies.
      data = latches_;
      mask = 0xFFFFFFFFu;
      break;
    default:  // 3: the rotated byte ANDed with the bit mask selects the bits
      // Set/reset supplies all four planes here, whatever enable set/reset says.
      data = kExpand4[set_reset_ & 0x0F];
      mask = spread(rotate_right(v, data_rotate_) & bit_mask_);
      break;
  }
  if ((gc_mode_ & 3) != 1) {
    switch ((data_rotate_ >> 3) & 3) {
      case 1: data &= latches_; break;
      case 2: data |= latches_; break;
      case 3: data ^= latches_; break;
      default: break;
    }
  }
  // Bits outside the mask come from the latches, not from the target address; the two differ if
  // the last read was elsewhere.
  data = (data & mask) | (latches_ & ~mask);
  const uint32_t planes = kExpand4[map_mask_ & 0x0F];
  // Disabled planes keep what memory holds, unlike the masked-out bits above.
  planes_[address] = (planes_[address] & ~planes) | (data & planes);
}

// ---------------------------------------------------------------- ports

void Adapter::port_out(uint16_t port, uint8_t v) {
  // Logged before decoding, so writes to ports that the switch ignores are recorded too.
  if (logging_) port_log_.push_back({port, v});
  switch (port) {
    case 0x3C4:
      seq_index_ = v & 0x07;
      break;
    case 0x3C5:
      if (seq_index_ == 2)
        map_mask_ = v & kSeqBits[2];
      else if (seq_index_ < 5)
        seq_regs_[seq_index_] = v & kSeqBits[seq_index_];
      break;
    case 0x3CE:
      gc_index_ = v & 0x0F;
      break;
    case 0x3CF:
      gc_data(v);
      break;
    case 0x3D4:
      crtc_index_ = v;
      break;
    case 0x3D5:
      // The index is stored unmasked, so it has to be checked against the 19h registers kept here.
      if (crtc_index_ < sizeof crtc_regs_) {
        crtc_regs_[crtc_index_] = v;
        if (crtc_index_ == 0x0E || crtc_index_ == 0x0F) {
          // The registers hold a cell number: 07h and CFh make 1999, row 24, column 79. It is
          // recomputed after either half, so between two writes it mixes a new byte with an old
          // one.
          const int position = (crtc_regs_[0x0E] << 8) | crtc_regs_[0x0F];
          cursor_row_ = position / kTextColumns;
          cursor_col_ = position % kTextColumns;
          touch();
        } else if (crtc_index_ == 0x0A) {
          // Bit 5 of register 0Ah turns the cursor off.
          cursor_visible_ = !(v & 0x20);
          touch();
        }
      }
      break;
    default:
      break;
  }
}

// Shared by port_out() and latch_write(). The masks drop unimplemented bits, so gc_register()
// reads those back as 0; indexes 09h-0Fh are ignored.
void Adapter::gc_data(uint8_t v) {
  switch (gc_index_) {
    case 0x00: set_reset_ = v & 0x0F; break;
    case 0x01: enable_set_reset_ = v & 0x0F; break;
    case 0x02: color_compare_ = v & 0x0F; break;
    case 0x03: data_rotate_ = v & 0x1F; break;
    case 0x04: read_map_select_ = v & 0x03; break;
    case 0x05: gc_mode_ = v & 0x7B; break;
    case 0x06: gc_misc_ = v & 0x0F; break;
    case 0x07: color_dont_care_ = v & 0x0F; break;
    case 0x08: bit_mask_ = v; break;
    default: break;
  }
}

uint8_t Adapter::port_in(uint16_t port) {
  switch (port) {
    case 0x3C4: return seq_index_;
    case 0x3C5:
      if (seq_index_ == 2) return map_mask_;
      return seq_index_ < 5 ? seq_regs_[seq_index_] : 0xFF;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_register(gc_index_);
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_index_ < sizeof crtc_regs_ ? crtc_regs_[crtc_index_] : 0xFF;
    // Starting from 0, the first read gives 09h and the next 00h, so a wait for either level of
    // bit 0 or 3 ends within two reads.
    case 0x3DA:
      // Display enable and vertical retrace toggle, so polling loops end.
      status_toggle_ ^= 0x09;
      return status_toggle_;
    default: return 0xFF;
  }
}

uint8_t Adapter::gc_register(uint8_t index) const {
  switch (index) {
    case 0x00: return set_reset_;
    case 0x01: return enable_set_reset_;
    case 0x02: return color_compare_;
    case 0x03: return data_rotate_;
    case 0x04: return read_map_select_;
    case 0x05: return gc_mode_;
    case 0x06: return gc_misc_;
    case 0x07: return color_dont_care_;
    case 0x08: return bit_mask_;
    default: return 0xFF;
  }
}

// ---------------------------------------------------------------- text screen

Adapter::TextCell Adapter::text_cell(int row, int col) const {
  if (row < 0 || row >= kTextRows || col < 0 || col >= kTextColumns) return {0x20, 0x07};
  // Two bytes to a cell, so row 1, column 0 is at offset 160. The buffer is read directly, without
  // the mode's window.
  const size_t at = static_cast<size_t>(row * kTextColumns + col) * 2;
  return {b800_[at], b800_[at + 1]};
}

// Stores past write(), so the byte counter does not move; only the generation does.
void Adapter::set_text_cell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= kTextRows || col < 0 || col >= kTextColumns) return;
  const size_t at = static_cast<size_t>(row * kTextColumns + col) * 2;
  b800_[at] = ch;
  b800_[at + 1] = attr;
  touch();
}

void Adapter::move_text_cells(int to_row, int to_col, int from_row, int from_col, int rows, int cols) {
  // Clipped so that both blocks lie on the screen.
  auto clip = [](int& to, int& from, int& count, int limit) {
    // Cuts off what lies before 0 in either block and moves both starts together, so cells stay
    // paired. Moving 10 rows from row 3 to row -2 skips 2 and leaves 8 rows from 5 to 0. The count
    // may come out zero or negative, which the check below catches.
    const int skip = std::max({0, -to, -from});
    to += skip, from += skip, count -= skip;
    count = std::min({count, limit - to, limit - from});
  };
  clip(to_row, from_row, rows, kTextRows);
  clip(to_col, from_col, cols, kTextColumns);
  if (rows <= 0 || cols <= 0) return;
  const size_t row_bytes = kTextColumns * 2, bytes = static_cast<size_t>(cols) * 2;
  uint8_t* to = b800_.data() + (static_cast<size_t>(to_row) * kTextColumns + to_col) * 2;
  const uint8_t* from = b800_.data() + (static_cast<size_t>(from_row) * kTextColumns + from_col) * 2;
  if (cols == kTextColumns) {
    std::memmove(to, from, bytes * rows);  // whole rows lie end to end
  } else if (to_row <= from_row) {
    // Moving up, rows are copied from the top so that a source row is read before it is
    // overwritten; moving down needs the reverse order. memmove covers sideways overlap within a
    // row.
    for (int r = 0; r < rows; ++r) std::memmove(to + r * row_bytes, from + r * row_bytes, bytes);
  } else {
    for (int r = rows - 1; r >= 0; --r) std::memmove(to + r * row_bytes, from + r * row_bytes, bytes);
  }
  touch();
}

// Clamps to the screen and mirrors the position into CRTC registers 0Eh and 0Fh, so that port
// reads agree with cursor_row() and cursor_col().
void Adapter::set_cursor(int row, int col) {
  if (row < 0) row = 0;
  if (row >= kTextRows) row = kTextRows - 1;
  if (col < 0) col = 0;
  if (col >= kTextColumns) col = kTextColumns - 1;
  cursor_row_ = row;
  cursor_col_ = col;
  const int position = row * kTextColumns + col;
  crtc_regs_[0x0E] = static_cast<uint8_t>(position >> 8);
  crtc_regs_[0x0F] = static_cast<uint8_t>(position);
  touch();
}

void Adapter::set_cursor_visible(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  // Changes bit 5 alone, which keeps the cursor's start line in the low bits.
  crtc_regs_[0x0A] = static_cast<uint8_t>((crtc_regs_[0x0A] & ~0x20) | (visible ? 0 : 0x20));
  touch();
}

void Adapter::teletype(uint8_t ch) {
  int row = cursor_row_, col = cursor_col_;
  switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case '\b': if (col > 0) --col; break;
    // Returns at once, so the cursor is not set again and the generation stays.
    case 0x07: return;
    default:
      set_text_cell(row, col, ch, 0x07);
      if (++col >= kTextColumns) {
        col = 0;
        ++row;
      }
      break;
  }
  // Reached by a line feed on the bottom row, or straight after a character in its last column, so
  // the scroll does not wait for the next character.
  if (row >= kTextRows) {
    // Scroll up one row; the new bottom row is blank.
    const size_t row_bytes = kTextColumns * 2;
    // Moves 24 rows, 3840 bytes; the blocks overlap, hence memmove.
    std::memmove(b800_.data(), b800_.data() + row_bytes, row_bytes * (kTextRows - 1));
    uint8_t* last = b800_.data() + row_bytes * (kTextRows - 1);
    for (int c = 0; c < kTextColumns; ++c) {
      last[2 * c] = kBlank & 0xFF;
      last[2 * c + 1] = kBlank >> 8;
    }
    row = kTextRows - 1;
  }
  // Also supplies the touch() for the scroll above.
  set_cursor(row, col);
}

void Adapter::clear_text() {
  // Blanks only the 4000 bytes on screen, where set_mode() covers the whole buffer.
  for (int i = 0; i < kTextRows * kTextColumns; ++i) {
    b800_[2 * i] = kBlank & 0xFF;
    b800_[2 * i + 1] = kBlank >> 8;
  }
  set_cursor(0, 0);
}

std::string Adapter::text_line(int row) const {
  std::string line;
  // A row off the screen gives an empty string, the same as a blank row.
  if (row < 0 || row >= kTextRows) return line;
  line.reserve(kTextColumns);
  for (int c = 0; c < kTextColumns; ++c) {
    const uint8_t ch = b800_[static_cast<size_t>(row * kTextColumns + c) * 2];
    line.push_back(static_cast<char>(ch));
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
  return line;
}

}  // namespace host
