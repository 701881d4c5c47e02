// The emulated display adapter: a VGA that also does what the shell needs of
// CGA and EGA.
//
// Memory, as the CPU sees it:
//   A000h  64 KB window on four 64 KB planes (EGA/VGA planar modes), or the
//          linear 64000-byte frame of mode 13h.
//   B800h  32 KB: the CGA interleaved frame of mode 6 (even lines at 0000h,
//          odd lines at 2000h), or the 80x25 (character, attribute) text
//          screen of mode 3.
// A window the current mode does not decode reads as FFh and drops writes, as
// on the real card.
//
// Planar access goes through the graphics controller (ports 3CEh/3CFh) and
// the sequencer's map mask (3C4h/3C5h): a read loads the four latches, a
// write combines the CPU byte, set/reset, the latches, the logical function
// and the bit mask per write mode 0-3. The four planes are kept packed, one
// 32-bit word per address (plane p in byte p), so a planar write is a handful
// of word operations with no per-plane loop.
//
// Every visible change (memory, mode, cursor) bumps generation(); front-ends
// compare it and call render() only when it moved.
//
// Implementation files: adapter.cpp (modes, memory, ports, text screen),
// render.cpp (pixels and RGB), palette.cpp (the default palettes),
// bios_registers.cpp (what the BIOS mode set leaves in the registers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Adapter {
 public:
  Adapter();  // powers on in text mode 3

  // int 10h AH=00h: clears memory, leaves sequencer and graphics controller
  // as the VGA BIOS does for the mode and selects its default palette.
  void set_mode(uint8_t mode);
  uint8_t mode() const { return mode_; }

  // Picture size of the current mode (text mode: 640x400, 80x25 cells of 8x16).
  int width() const { return width_; }
  int height() const { return height_; }
  // Largest colour index the mode shows: 1, 15 or 255.
  uint8_t max_index() const { return max_index_; }

  // CPU access to video memory. Planar reads load the latches.
  uint8_t read(uint16_t segment, uint16_t offset);
  void write(uint16_t segment, uint16_t offset, uint8_t v);
  // `count` writes of `v` at successive offsets (rep stosb).
  void fill(uint16_t segment, uint16_t offset, uint8_t v, uint16_t count);
  // The pixel routines' steps in one call each, with the same effect as the
  // plain sequence (ports logged as ever):
  //   latch_write:  port_out(3CFh, data), read(segment, offset), write(segment, offset, v)
  //   update_bits:  read the byte, write it back with `mask` set (or cleared)
  //   column_write: `count` times read then write `v`, `pitch` bytes apart
  // and, for rows whose next is `step_even` bytes on after rows 0, 2, 4 ...
  // and `step_odd` after rows 1, 3, 5 ... (the CGA banks alternate):
  //   column_bits:  update_bits on a byte in each of `count` rows
  //   fill_rows:    a fill of `count` bytes in each of `rows` rows
  // and a glyph's rows in one call: for each of `count` rows, its eight
  // pixels rows[i] (bit 7 first) `shift` pixels into the row's byte, as one
  // or two byte masks:
  //   latch_write_rows:  latch_write(mask, v) of each mask that is not 0,
  //                      the first byte's before the second's
  //   update_bits_rows:  update_bits(mask, set) of each mask that is not 0
  // Offsets wrap at 64 KB as a 16-bit register would.
  void latch_write(uint16_t segment, uint16_t offset, uint8_t data, uint8_t v);
  void update_bits(uint16_t segment, uint16_t offset, uint8_t mask, bool set);
  void column_write(uint16_t segment, uint16_t offset, uint16_t pitch, uint16_t count, uint8_t v);
  void column_bits(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                   uint16_t count, uint8_t mask, bool set);
  void fill_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                 uint16_t rows, uint8_t v, uint16_t count);
  void latch_write_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                        const uint8_t* rows, uint16_t count, uint8_t shift, uint8_t v);
  void update_bits_rows(uint16_t segment, uint16_t offset, uint16_t step_even, uint16_t step_odd,
                        const uint8_t* rows, uint16_t count, uint8_t shift, bool set);

  // 3C4h/3C5h sequencer, 3CEh/3CFh graphics controller, 3D4h/3D5h CRTC
  // (cursor), 3DAh input status. Other ports read FFh and drop writes.
  void port_out(uint16_t port, uint8_t v);
  uint8_t port_in(uint16_t port);

  // Port writes can be recorded, so tests can check how often the shell
  // programs the controller.
  struct PortWrite {
    uint16_t port;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
  };
  void set_port_logging(bool on) { logging_ = on; }
  const std::vector<PortWrite>& port_log() const { return port_log_; }
  void clear_port_log() { port_log_.clear(); }

  // Text screen of mode 3: 80x25 (character, attribute) at B800h.
  static constexpr int kTextColumns = 80;
  static constexpr int kTextRows = 25;
  struct TextCell {
    uint8_t ch, attr;
  };
  TextCell text_cell(int row, int col) const;
  void set_text_cell(int row, int col, uint8_t ch, uint8_t attr);
  // Moves a block of `rows` x `cols` cells from (from_row, from_col) to
  // (to_row, to_col) as they are, overlapping or not (a terminal's scroll);
  // what lies off the screen on either side is left out.
  void move_text_cells(int to_row, int to_col, int from_row, int from_col, int rows, int cols);
  void set_cursor(int row, int col);
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void set_cursor_visible(bool visible);
  bool cursor_visible() const { return cursor_visible_; }
  // BIOS teletype output at the cursor: CR, LF, BS; BEL ignored; wraps at the
  // end of a row and scrolls at the bottom; written cells get attribute 07h.
  void teletype(uint8_t ch);
  // Blanks (20h, 07h) everywhere, cursor home.
  void clear_text();
  // The 80 characters of a row, trailing blanks removed, CP437 bytes as is.
  std::string text_line(int row) const;

  // Changes whenever anything visible (memory, mode, cursor) changed.
  uint64_t generation() const { return generation_; }
  // CPU writes of bytes that the mode's window decodes, since power-on (the
  // benchmarks compare a repaint with one frame's bytes).
  uint64_t bytes_written() const { return bytes_written_; }

  // The colour index the screen shows at (x, y); touches no latch.
  uint8_t pixel_index(int x, int y) const;
  // The picture as 0x00RRGGBB, width() * height() values, row by row.
  void render(std::vector<uint32_t>& rgb) const;
  // The current mode's palette entry for a colour index.
  uint32_t palette_rgb(uint8_t index) const { return palette_[index]; }

  // Graphics controller and sequencer registers, for tests and diagnostics.
  uint8_t gc_register(uint8_t index) const;
  uint8_t map_mask() const { return map_mask_; }

 private:
  // How the current mode lays out memory and turns it into pixels.
  enum class Family : uint8_t {
    Text,      // mode 3
    Cga,       // mode 6
    Planar16,  // 0Dh, 0Eh, 10h, 12h and unknown modes
    Planar2,   // 0Fh, 11h: the planes, shown two-colour from plane 0
    Linear256  // 13h
  };

  void reset_registers();
  void gc_data(uint8_t v);  // a write to 3CFh
  void write_planar(uint32_t address, uint8_t v);
  // `word` into `count` words from `address` on, in the planes of the map mask.
  void fill_planes(uint32_t address, uint32_t count, uint32_t word);
  // column_write and column_bits a byte at a time.
  [[gnu::noinline]] void column_write_each(uint16_t segment, uint16_t offset, uint16_t pitch,
                                           uint16_t count, uint8_t v);
  [[gnu::noinline]] void column_bits_each(uint16_t segment, uint16_t offset, uint16_t step_even,
                                          uint16_t step_odd, uint16_t count, uint8_t mask,
                                          bool set);
  // fill_rows one row at a time.
  [[gnu::noinline]] void fill_rows_each(uint16_t segment, uint16_t offset, uint16_t step_even,
                                        uint16_t step_odd, uint16_t rows, uint8_t v,
                                        uint16_t count);
  bool planar() const { return family_ == Family::Planar16 || family_ == Family::Planar2; }
  bool flat() const { return !planar(); }
  // The byte-per-byte memory of a flat family.
  uint8_t* flat_bytes() { return family_ == Family::Linear256 ? linear_.data() : b800_.data(); }
  // Write mode 2 with no logical function, as the pixel routines set it up:
  // the bit mask picks the bits that take the colour, the latches keep the rest.
  bool plain_write_mode_2() const { return (gc_mode_ & 3) == 2 && (data_rotate_ & 0x18) == 0; }
  // With every bit let through and no logical function in write mode 0 or
  // 2, the latches do not matter: each byte gets the same planes, as a clear
  // or a fill does.
  bool plain_fill() const {
    return bit_mask_ == 0xFF && (data_rotate_ & 0x18) == 0 &&
           ((gc_mode_ & 3) == 0 || (gc_mode_ & 3) == 2);
  }
  // The planes a byte written in write mode 0 or 2 gets, before the logical
  // function and the bit mask.
  uint32_t source_planes(uint8_t v) const;
  // Whether `width` bytes from each of `count` rows' offsets, row 0 at
  // `offset` and each next row `step_even` or `step_odd` on in turn, all lie
  // inside the window with no 16-bit wrap; `first` gets row 0's window
  // offset. Taken as signed, the even rows run `pair` apart from `offset`
  // and the odd ones the same from `offset + step_even`, which bounds them
  // all for a pair that goes forward. Anything else, and the few rows the
  // bound takes a little wide, go the slow way.
  [[gnu::always_inline]] bool rows_inside(uint16_t segment, uint16_t offset, uint16_t step_even,
                                          uint16_t step_odd, uint16_t count, unsigned width,
                                          uint32_t& first) const {
    // Past 1024 rows (no screen has that many) the products leave 32 bits.
    if (count == 0 || count > 1024) return false;
    const int32_t even = static_cast<int16_t>(step_even);
    const int32_t pair = even + static_cast<int16_t>(step_odd);
    if (pair < 0) return false;
    const int32_t spread = count > 1 ? even : 0;
    const int32_t lo = offset + (spread < 0 ? spread : 0);
    const int32_t hi = offset + ((count - 1) >> 1) * pair + (spread > 0 ? spread : 0) +
                       static_cast<int32_t>(width) - 1;
    const int64_t origin = (int64_t{segment} << 4) - window_base_;
    if (lo < 0 || hi > 0xFFFF || origin + lo < 0 || origin + hi >= window_size_) return false;
    first = static_cast<uint32_t>(origin + offset);
    return true;
  }
  // The window offset of segment:offset (at or past window_size_ when outside).
  uint32_t window_offset(uint16_t segment, uint16_t offset) const {
    return (static_cast<uint32_t>(segment) << 4) + offset - window_base_;
  }
  // A read that loads the latches and a write of `v` at `address`.
  void rewrite_planar(uint32_t address, uint8_t v);
  uint8_t read_planar(uint32_t address);
  void render_text(uint32_t* out) const;
  void render_cga(uint32_t* out) const;
  void render_planar(uint32_t* out) const;
  void render_linear(uint32_t* out) const;
  uint8_t text_pixel(int x, int y) const;
  void touch() { ++generation_; }

  // Display state.
  uint8_t mode_ = 3;
  Family family_ = Family::Text;
  int width_ = 640;
  int height_ = 400;
  uint8_t max_index_ = 15;
  uint32_t window_base_ = 0xB8000;  // linear address the mode decodes
  uint32_t window_size_ = 0x8000;
  uint32_t palette_[256] = {};

  // Memory.
  std::vector<uint32_t> planes_;  // 64K words, plane p in byte p
  std::vector<uint8_t> linear_;   // mode 13h, 64 KB
  std::vector<uint8_t> b800_;     // CGA and text, 32 KB

  // Graphics controller (3CEh/3CFh).
  uint8_t gc_index_ = 0;
  uint8_t set_reset_ = 0;         // 00h
  uint8_t enable_set_reset_ = 0;  // 01h
  uint8_t color_compare_ = 0;     // 02h
  uint8_t data_rotate_ = 0;       // 03h: bits 0-2 rotate count, 3-4 function
  uint8_t read_map_select_ = 0;   // 04h
  uint8_t gc_mode_ = 0;           // 05h: bits 0-1 write mode, bit 3 read mode
  uint8_t gc_misc_ = 0;           // 06h
  uint8_t color_dont_care_ = 0x0F;  // 07h
  uint8_t bit_mask_ = 0xFF;       // 08h
  uint32_t latches_ = 0;

  // Sequencer (3C4h/3C5h).
  uint8_t seq_index_ = 0;
  uint8_t seq_regs_[5] = {};
  uint8_t map_mask_ = 0x0F;  // 02h

  // CRTC (3D4h/3D5h): only the cursor registers matter.
  uint8_t crtc_index_ = 0;
  uint8_t crtc_regs_[0x19] = {};
  uint8_t status_toggle_ = 0;

  // Text cursor.
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;

  uint64_t generation_ = 1;
  uint64_t bytes_written_ = 0;
  bool logging_ = false;
  std::vector<PortWrite> port_log_;
};

}  // namespace host
