// The display adapter on its own (memory decoding, the graphics controller,
// the text screen, the renderer), then the shell's pixel routines on top of
// it, checked against the bytes and bits the adapter holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "gfx/video.h"
#include "host/speaker.h"
#include "host/video/adapter.h"
#include "platform/bios.h"
#include "support/machine_fixture.h"

namespace host {
// Tests the display adapter through its ports, its memory and its text calls, comparing
// pixel_index, render and register reads with expected values, and then tests the pixel routines
// that run on it. The long comparison in the middle puts two adapters into the same state with
// prepare, runs a helper on one and the equivalent single steps on the other, and compares what
// observe collects. The VideoTest cases share planar_state, which records how the graphics
// controller was last set up: 0xFFFF for unknown, 0 after a pixel write and 1 after a pixel read.
// It has to be reset whenever the controller changes behind the routines' back. Port writes print
// in hex so that a failed comparison of port lists can be read.
void PrintTo(const Adapter::PortWrite& w, std::ostream* os) {
  *os << std::hex << "{" << w.port << "h, " << int(w.value) << "h}";
}
}  // namespace host

namespace {

using host::Adapter;

// ------------------------------------------------------------ the adapter

void gc(Adapter& a, uint8_t index, uint8_t value) {
  // The index goes out first and stays selected afterwards, so a later bare write to 3CFh lands in
  // the same register. Several tests below depend on that.
  a.port_out(0x3CE, index);
  a.port_out(0x3CF, value);
}

TEST(Adapter, PowersOnInBlankTextMode) {
  Adapter a;
  EXPECT_EQ(a.mode(), 3);
  EXPECT_EQ(a.width(), 640);
  EXPECT_EQ(a.height(), 400);
  EXPECT_EQ(a.text_cell(0, 0).ch, 0x20);
  EXPECT_EQ(a.text_cell(24, 79).attr, 0x07);
  // An untouched row is 80 blanks, and text_line drops trailing ones, so it reads as an empty
  // string.
  EXPECT_EQ(a.text_line(12), "");
}

TEST(Adapter, ModeGeometry) {
  struct Row {
    uint8_t mode;
    int width, height;
    uint8_t max_index;
  };
  const Row rows[] = {
      {0x03, 640, 400, 15}, {0x06, 640, 200, 1}, {0x0E, 640, 200, 15}, {0x0F, 640, 350, 1},
      {0x10, 640, 350, 15}, {0x11, 640, 480, 1}, {0x12, 640, 480, 15}, {0x13, 320, 200, 255},
      {0x42, 640, 200, 15},  // unknown modes show as 0Eh
  };
  Adapter a;
  for (const Row& r : rows) {
    a.set_mode(r.mode);
    // An unknown mode keeps its own number here even though its geometry is that of 0Eh.
    EXPECT_EQ(a.mode(), r.mode);
    EXPECT_EQ(a.width(), r.width) << int(r.mode);
    EXPECT_EQ(a.height(), r.height) << int(r.mode);
    EXPECT_EQ(a.max_index(), r.max_index) << int(r.mode);
    std::vector<uint32_t> rgb;
    a.render(rgb);
    EXPECT_EQ(rgb.size(), size_t(r.width) * r.height);
  }
}

TEST(Adapter, ModeSetClearsMemoryAndResetsController) {
  Adapter a;
  a.set_mode(0x12);
  gc(a, 0x00, 0x05);
  gc(a, 0x01, 0x0F);
  gc(a, 0x03, 0x18);
  gc(a, 0x04, 0x02);
  gc(a, 0x05, 0x02);
  gc(a, 0x08, 0x11);
  a.port_out(0x3C4, 0x02);
  a.port_out(0x3C5, 0x03);
  // At 80 bytes a row, offset 100 is row 1, column byte 20, so a byte that survived the mode set
  // would show among pixels 160 to 167 of the row scanned below.
  a.write(0xA000, 100, 0xFF);
  a.set_mode(0x12);
  for (uint8_t r : {0x00, 0x01, 0x03, 0x04, 0x05}) EXPECT_EQ(a.gc_register(r), 0) << int(r);
  // The bit mask resets to all ones, not to zero. With a zero mask every written bit would come
  // from the latches and the CPU byte would have no effect.
  EXPECT_EQ(a.gc_register(0x08), 0xFF);
  EXPECT_EQ(a.map_mask(), 0x0F);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(a.pixel_index(x, 1), 0);
  EXPECT_EQ(a.read(0xA000, 100), 0);
}

uint8_t seq_in(Adapter& a, uint8_t index) {
  a.port_out(0x3C4, index);
  return a.port_in(0x3C5);
}

uint8_t gc_in(Adapter& a, uint8_t index) {
  a.port_out(0x3CE, index);
  return a.port_in(0x3CF);
}

// After a mode set the registers read back through their ports what a VGA
// BIOS leaves in them, whatever was programmed before.
TEST(Adapter, ModeSetLeavesTheBiosRegisterValues) {
  struct Row {
    uint8_t mode;
    uint8_t seq[5];  // 00h-04h
    uint8_t gc[9];   // 00h-08h
  };
  const Row rows[] = {
      {0x03, {0x03, 0x00, 0x03, 0x00, 0x02}, {0, 0, 0, 0, 0, 0x10, 0x0E, 0x00, 0xFF}},
      {0x06, {0x03, 0x01, 0x01, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x0D, 0x0F, 0xFF}},
      {0x0E, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
      {0x0F, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x05, 0xFF}},
      {0x10, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
      {0x11, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
      {0x12, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},
      {0x13, {0x03, 0x01, 0x0F, 0x00, 0x0E}, {0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF}},
      {0x42, {0x03, 0x01, 0x0F, 0x00, 0x06}, {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}},  // unknown: as 0Eh
  };
  Adapter a;
  for (const Row& row : rows) {
    for (uint8_t i = 0; i < 5; ++i) {
      a.port_out(0x3C4, i);
      a.port_out(0x3C5, 0xFF);
    }
    // 5Ah, cut to the bits each register implements, differs from every graphics value in the
    // table, so a register the mode set failed to load cannot pass. Register 06h, for example,
    // would keep 0Ah where 05h, 0Dh or 0Eh is expected.
    for (uint8_t i = 0; i < 9; ++i) gc(a, i, 0x5A);
    a.set_mode(row.mode);
    for (uint8_t i = 0; i < 5; ++i)
      EXPECT_EQ(seq_in(a, i), row.seq[i]) << "mode " << std::hex << int(row.mode) << ", SR" << int(i);
    for (uint8_t i = 0; i < 9; ++i)
      EXPECT_EQ(gc_in(a, i), row.gc[i]) << "mode " << std::hex << int(row.mode) << ", GC" << int(i);
    // The separate accessor must agree with sequencer register 02h.
    EXPECT_EQ(a.map_mask(), row.seq[2]);
  }
}

// Each register keeps the bits the card implements and drops the others.
TEST(Adapter, RegistersReadBackTheirImplementedBits) {
  struct Row {
    bool sequencer;
    uint8_t index, bits;
  };
  const Row rows[] = {
      {true, 0x00, 0x03}, {true, 0x01, 0x3D}, {true, 0x02, 0x0F}, {true, 0x03, 0x3F},
      {true, 0x04, 0x0E}, {false, 0x00, 0x0F}, {false, 0x01, 0x0F}, {false, 0x02, 0x0F},
      {false, 0x03, 0x1F}, {false, 0x04, 0x03}, {false, 0x05, 0x7B}, {false, 0x06, 0x0F},
      {false, 0x07, 0x0F}, {false, 0x08, 0xFF},
  };
  Adapter a;
  a.set_mode(0x12);
  for (const Row& row : rows) {
    for (int bit = 0; bit < 8; ++bit) {
      // One bit at a time shows exactly which bits are kept. Graphics register 05h has bits 7Bh,
      // so 08h reads back as 08h while 04h and 80h read back as 0.
      const uint8_t v = static_cast<uint8_t>(1 << bit);
      a.port_out(row.sequencer ? 0x3C4 : 0x3CE, row.index);
      a.port_out(row.sequencer ? 0x3C5 : 0x3CF, v);
      const uint8_t back = row.sequencer ? seq_in(a, row.index) : gc_in(a, row.index);
      EXPECT_EQ(back, v & row.bits)
          << (row.sequencer ? "SR" : "GC") << std::hex << int(row.index) << " bit " << bit;
    }
  }
}

TEST(Adapter, EachModeDecodesOnlyItsWindow) {
  Adapter a;
  a.set_mode(0x06);
  // Mode 06h answers at B800h only, so this write must vanish and the read must give FFh instead
  // of the stored byte.
  a.write(0xA000, 0, 0xFF);
  EXPECT_EQ(a.read(0xA000, 0), 0xFF);  // nothing there: the bus floats
  EXPECT_EQ(a.pixel_index(0, 0), 0);
  a.write(0xB800, 0x8000 - 1, 0x01);  // last byte of the 32 KB window
  EXPECT_EQ(a.read(0xB800, 0x7FFF), 0x01);
  a.set_mode(0x12);
  a.write(0xB800, 0, 0xFF);
  EXPECT_EQ(a.pixel_index(0, 0), 0);
  // The same linear address through another segment is the same byte.
  a.write(0xA000, 0x10, 0x80);
  // A000h * 16 + 10h and A001h * 16 + 0 are both A0010h, so decoding has to work from the linear
  // address and not from the offset alone.
  EXPECT_EQ(a.read(0xA001, 0), 0x80);
}

TEST(Adapter, WriteMode2GoesThroughBitMaskAndLatches) {
  Adapter a;
  a.set_mode(0x12);
  // In write mode 2 the low four bits of the CPU byte are a colour, and each of them fills its
  // plane for the pixels the bit mask lets through.
  gc(a, 0x05, 0x02);
  gc(a, 0x08, 0xFF);
  a.write(0xA000, 0, 0x05);  // the whole byte colour 5
  gc(a, 0x08, 0x10);         // pixel 3 only
  a.read(0xA000, 0);         // latches = colour 5 everywhere
  a.write(0xA000, 0, 0x0A);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(a.pixel_index(x, 0), x == 3 ? 0x0A : 0x05) << x;
  // Without the latch load, the other pixels take the stale latches.
  a.read(0xA000, 80);  // latches = zero (row 1 is empty)
  gc(a, 0x08, 0x01);
  // There is no read of offset 0 before this write, so pixels 0 to 6 take the zeros latched from
  // row 1 and lose their colours, while pixel 7, the only one in the mask, becomes 0Fh.
  a.write(0xA000, 0, 0x0F);
  EXPECT_EQ(a.pixel_index(7, 0), 0x0F);
  EXPECT_EQ(a.pixel_index(0, 0), 0);
}

TEST(Adapter, WriteMode0AndSetReset) {
  Adapter a;
  a.set_mode(0x0E);
  // Bit 7 is the leftmost pixel, so 81h lights pixels 0 and 7, and with all four planes written
  // they show colour 15.
  a.write(0xA000, 0, 0x81);  // power-on set-up: the byte into all four planes
  for (int x = 0; x < 8; ++x) EXPECT_EQ(a.pixel_index(x, 0), (x == 0 || x == 7) ? 15 : 0) << x;
  // Set/reset supplies planes 0 and 2 (colour 5) whatever the CPU byte.
  gc(a, 0x00, 0x05);
  // Set/reset is enabled for all four planes, so planes 1 and 3 are driven to 0 as well and the
  // CPU byte of 00h plays no part.
  gc(a, 0x01, 0x0F);
  a.write(0xA000, 1, 0x00);
  EXPECT_EQ(a.pixel_index(8, 0), 5);
  // Map mask keeps plane 0 out; XOR with the latches flips plane 2 back.
  gc(a, 0x01, 0x00);
  // 18h selects the XOR function with no rotation. The read below loads colour 5 into the latches;
  // flipping planes 1 to 3 gives 0101b ^ 1110b = 1011b, colour 0Bh, with plane 0 untouched.
  gc(a, 0x03, 0x18);
  a.port_out(0x3C4, 0x02);
  a.port_out(0x3C5, 0x0E);
  a.read(0xA000, 1);
  a.write(0xA000, 1, 0xFF);
  EXPECT_EQ(a.pixel_index(8, 0), 0x05 ^ 0x0E);
}

TEST(Adapter, ReadModesAndWriteMode1) {
  Adapter a;
  a.set_mode(0x10);
  gc(a, 0x05, 0x02);
  a.write(0xA000, 0, 0x06);  // planes 1 and 2 set
  for (uint8_t plane = 0; plane < 4; ++plane) {
    // In read mode 0 the CPU sees a single plane, the one chosen by register 04h, so colour 6
    // reads as FFh from planes 1 and 2 and as 0 from the others.
    gc(a, 0x04, plane);
    EXPECT_EQ(a.read(0xA000, 0), (plane == 1 || plane == 2) ? 0xFF : 0x00) << int(plane);
  }
  // Write mode 1 copies the latches: a byte-wise copy across planes.
  gc(a, 0x05, 0x01);
  a.read(0xA000, 0);
  // The CPU byte is ignored in write mode 1. All four planes come from the latches, so the colour
  // moves from offset 0 to offset 5, whose first pixel is 5 * 8 = 40.
  a.write(0xA000, 5, 0x00);
  EXPECT_EQ(a.pixel_index(40, 0), 6);
  // Read mode 1: bits where the colour equals the compare value.
  gc(a, 0x05, 0x08);
  gc(a, 0x02, 0x06);
  // Eight pixels of colour 6 match a compare value of 6, giving FFh. With 7 they differ in plane
  // 0, so no bit is set.
  EXPECT_EQ(a.read(0xA000, 0), 0xFF);
  gc(a, 0x02, 0x07);
  EXPECT_EQ(a.read(0xA000, 0), 0x00);
}

TEST(Adapter, ReadsDoNotCountAsChanges) {
  Adapter a;
  a.set_mode(0x12);
  // generation() moves when something that can be shown changes. Loading the latches by a read
  // must not count, while moving the cursor must.
  uint64_t g = a.generation();
  a.read(0xA000, 0);
  (void)a.pixel_index(0, 0);
  std::vector<uint32_t> rgb;
  a.render(rgb);
  EXPECT_EQ(a.generation(), g);
  a.write(0xA000, 0, 1);
  EXPECT_NE(a.generation(), g);
  g = a.generation();
  a.set_cursor(3, 4);
  EXPECT_NE(a.generation(), g);
}

TEST(Adapter, CgaBanksAndLinear256) {
  Adapter a;
  a.set_mode(0x06);
  a.write(0xB800, 0x2000, 0x80);  // first byte of the odd bank
  // Even rows lie one after another in the first bank, so offset 80 is row 2 and not row 1. Row 1
  // starts at 2000h.
  a.write(0xB800, 80, 0x01);      // second even row
  EXPECT_EQ(a.pixel_index(0, 1), 1);
  EXPECT_EQ(a.pixel_index(0, 0), 0);
  EXPECT_EQ(a.pixel_index(7, 2), 1);
  std::vector<uint32_t> rgb;
  a.render(rgb);
  EXPECT_EQ(rgb[640 * 1 + 0], 0xFFFFFFu);
  EXPECT_EQ(rgb[640 * 2 + 7], 0xFFFFFFu);
  EXPECT_EQ(rgb[0], 0u);

  a.set_mode(0x13);
  // One byte is one pixel here: row 7, column 9 is offset 7 * 320 + 9 = 2249.
  a.write(0xA000, 7 * 320 + 9, 200);
  EXPECT_EQ(a.pixel_index(9, 7), 200);
  a.render(rgb);
  EXPECT_EQ(rgb[7 * 320 + 9], a.palette_rgb(200));
}

TEST(Adapter, DefaultPalettes) {
  Adapter a;
  a.set_mode(0x12);
  EXPECT_EQ(a.palette_rgb(1), 0x0000AAu);
  EXPECT_EQ(a.palette_rgb(6), 0xAA5500u);  // brown, not dark yellow
  EXPECT_EQ(a.palette_rgb(15), 0xFFFFFFu);
  a.set_mode(0x13);
  EXPECT_EQ(a.palette_rgb(4), 0xAA0000u);
  EXPECT_EQ(a.palette_rgb(16), 0x000000u);  // the grey ramp
  EXPECT_EQ(a.palette_rgb(31), 0xFFFFFFu);
  EXPECT_EQ(a.palette_rgb(32), 0x0000FFu);  // the hue ring starts at blue
  EXPECT_EQ(a.palette_rgb(36), 0xFF00FFu);  // magenta
  EXPECT_EQ(a.palette_rgb(40), 0xFF0000u);  // red
  EXPECT_EQ(a.palette_rgb(44), 0xFFFF00u);  // yellow
  EXPECT_EQ(a.palette_rgb(48), 0x00FF00u);  // green
  EXPECT_EQ(a.palette_rgb(52), 0x00FFFFu);  // cyan
  EXPECT_EQ(a.palette_rgb(255), 0x000000u);
  a.set_mode(0x11);
  // In a two-colour mode index 1 is white, not the blue that mode 12h gives it.
  EXPECT_EQ(a.palette_rgb(1), 0xFFFFFFu);
}

TEST(Adapter, PortLogRecordsWritesInOrder) {
  Adapter a;
  a.port_out(0x3CE, 1);  // not logged yet
  a.set_port_logging(true);
  a.port_out(0x3CE, 0x08);
  a.port_out(0x3CF, 0x7F);
  ASSERT_EQ(a.port_log().size(), 2u);
  EXPECT_EQ(a.port_log()[1].port, 0x3CF);
  EXPECT_EQ(a.port_log()[1].value, 0x7F);
  // Logging does not hold the writes back: the register selected by the first logged write returns
  // the value of the second.
  EXPECT_EQ(a.port_in(0x3CF), 0x7F);
  a.clear_port_log();
  EXPECT_TRUE(a.port_log().empty());
}

TEST(Adapter, FillIsRepeatedWrites) {
  Adapter a;
  a.set_mode(0x13);
  // Offset 320 with a count of 320 covers exactly row 1; the checks look at both of its ends and
  // at the neighbouring pixels of rows 0 and 2.
  a.fill(0xA000, 320, 9, 320);
  EXPECT_EQ(a.pixel_index(0, 1), 9);
  EXPECT_EQ(a.pixel_index(319, 1), 9);
  EXPECT_EQ(a.pixel_index(319, 0), 0);
  EXPECT_EQ(a.pixel_index(0, 2), 0);
  // The offset wraps at 64 KB as DI does.
  a.fill(0xA000, 0xFFFF, 3, 2);
  EXPECT_EQ(a.read(0xA000, 0xFFFF), 3);
  EXPECT_EQ(a.read(0xA000, 0), 3);
  // Planar fills go through the write mode.
  a.set_mode(0x12);
  gc(a, 0x05, 0x02);
  // In write mode 2 the value is a colour, and 80 bytes fill one row of 640 pixels.
  a.fill(0xA000, 0, 0x0C, 80);
  for (int x : {0, 333, 639}) EXPECT_EQ(a.pixel_index(x, 0), 0x0C);
  EXPECT_EQ(a.pixel_index(0, 1), 0);
  // Only the planes of the map mask change.
  a.port_out(0x3C4, 0x02);
  a.port_out(0x3C5, 0x01);
  // Only plane 0 takes the 1 bits, so the row goes from 0Ch to 0Dh instead of 0Fh.
  a.fill(0xA000, 0, 0x0F, 80);
  EXPECT_EQ(a.pixel_index(100, 0), 0x0D);
  // With a bit mask the other pixels come from the latches (row 1: zero).
  a.port_out(0x3C5, 0x0F);
  a.read(0xA000, 80);
  gc(a, 0x08, 0xF0);
  // The fill does not load the latches itself. F0h lets the left four pixels of each byte through,
  // so pixel 8 becomes 3 and pixel 12 takes the zero latched from row 1.
  a.fill(0xA000, 0, 0x03, 80);
  EXPECT_EQ(a.pixel_index(8, 0), 0x03);
  EXPECT_EQ(a.pixel_index(12, 0), 0x00);
}

// The one-call helpers against the single-byte steps they stand for, on two
// adapters in the same state: memory in every plane, the latches, the
// controller's registers, the port log and the byte count must agree, in the
// set-ups the pixel routines use and in others, inside the window, across
// its end and across the 64 KB wrap.
struct HelperCase {
  const char* what;
  uint8_t mode;
  uint8_t gc_mode, rotate, index, map_mask, bit_mask;  // as left before the call
  // The address advances by step_even after rows 0, 2, 4 and so on, and by step_odd after the
  // others, with 16-bit wraparound. Unequal steps let one call follow the two interleaved CGA
  // banks.
  uint16_t segment, offset, step_even, step_odd;
  bool logging;
};

// A state both adapters start from: memory in a pattern, then the set-up.
void prepare(Adapter& a, const HelperCase& c) {
  a.set_mode(c.mode);
  const uint16_t window = c.mode == 0x06 || c.mode == 0x03 ? 0xB800 : 0xA000;
  // The pattern is written before the registers below are changed, so it goes in under the mode's
  // own defaults and does not depend on the case's masks.
  for (uint32_t o = 0; o < 0x10000; o += 7) a.write(window, static_cast<uint16_t>(o), static_cast<uint8_t>(o * 37 >> 3));
  gc(a, 0x00, 0x05);  // set/reset, used by write mode 0 with enable set/reset
  gc(a, 0x01, 0x03);
  gc(a, 0x05, c.gc_mode);
  gc(a, 0x03, c.rotate);
  gc(a, 0x08, c.bit_mask);
  a.port_out(0x3C4, 0x02);
  a.port_out(0x3C5, c.map_mask);
  // The index is selected last because every gc() call above moves it. Helpers that write 3CFh
  // alone act on whatever register this leaves selected.
  a.port_out(0x3CE, c.index);
  (void)a.read(window, 0x1234);  // some latches
  // Clearing the log here keeps the set-up out of the comparison.
  a.clear_port_log();
  a.set_port_logging(c.logging);
}

// Everything the two must agree on after the call.
struct Observed {
  std::vector<uint8_t> memory;
  std::vector<Adapter::PortWrite> ports;
  uint64_t bytes;
  std::vector<uint8_t> registers;
  bool operator==(const Observed&) const = default;
};

Observed observe(Adapter& a, const HelperCase& c, uint64_t bytes_before) {
  Observed o;
  // The log, byte count and registers are taken before anything else, because reading memory and
  // latches back below reprograms the controller and writes a byte.
  o.ports = a.port_log();
  o.bytes = a.bytes_written() - bytes_before;
  for (uint8_t i = 0; i <= 8; ++i) o.registers.push_back(a.gc_register(i));
  o.registers.push_back(a.map_mask());
  // Logging is switched off so that the probing below adds nothing to the adapter's log.
  a.set_port_logging(false);
  // The latches, through a write mode 1 copy to a byte both then hold alike.
  const bool planar = c.mode != 0x06 && c.mode != 0x03 && c.mode != 0x13;
  if (planar) {
    // The map mask must be 0Fh for all four latches to come out. From this write on, the byte at
    // FFFFh in each plane holds that plane's latch and no longer what the helper left there.
    gc(a, 0x05, 0x01);
    a.port_out(0x3C4, 0x02);
    a.port_out(0x3C5, 0x0F);
    a.write(0xA000, 0xFFFF, 0);
    for (uint8_t plane = 0; plane < 4; ++plane) {
      gc(a, 0x05, 0x00);
      gc(a, 0x04, plane);
      // A planar mode gives 4 * 65536 = 262144 bytes, one whole plane after another, each read in
      // read mode 0.
      for (uint32_t off = 0; off < 0x10000; ++off)
        o.memory.push_back(a.read(0xA000, static_cast<uint16_t>(off)));
    }
  } else {
    // The whole 64 KB is read even where the window is only 32 KB.
    const uint16_t window = c.mode == 0x13 ? 0xA000 : 0xB800;
    for (uint32_t off = 0; off < 0x10000; ++off)
      o.memory.push_back(a.read(window, static_cast<uint16_t>(off)));
  }
  return o;
}

TEST(Adapter, HelpersDoWhatTheirSingleStepsDo) {
  // 80 - 2000h is E050h in 16 bits. From an even row at 160, adding 2000h reaches the odd row at
  // 2000h + 160, and adding E050h wraps to 240, the next even row.
  constexpr uint16_t kBack = static_cast<uint16_t>(80 - 0x2000);
  // The awkward addresses are deliberate edges. FFB0h is -80, so that case walks upwards.
  // AFF0h:0050h is linear AFF50h, and rows 80 bytes apart reach B0040h, past the A000h window, on
  // the fourth. B000h:7FF0h is B7FF0h, so steps of 4 enter the CGA window on the fifth row.
  const HelperCase cases[] = {
      // The pixel routines' set-up: write mode 2, no function, the bit mask selected.
      {"planar, write mode 2", 0x12, 0x02, 0x00, 0x08, 0x0F, 0xFF, 0xA000, 800, 80, 80, false},
      {"planar, logged", 0x12, 0x02, 0x00, 0x08, 0x0F, 0xFF, 0xA000, 800, 80, 80, true},
      {"planar, some planes", 0x12, 0x02, 0x00, 0x08, 0x05, 0x3C, 0xA000, 3, 80, 80, false},
      {"planar, some planes, every bit", 0x12, 0x02, 0x00, 0x08, 0x09, 0xFF, 0xA000, 800, 80, 80, false},
      {"planar, XOR", 0x12, 0x02, 0x18, 0x08, 0x0F, 0xFF, 0xA000, 800, 80, 80, false},
      {"planar, write mode 0", 0x12, 0x00, 0x03, 0x08, 0x0F, 0xFF, 0xA000, 800, 80, 80, false},
      {"planar, write mode 3", 0x10, 0x03, 0x00, 0x08, 0x0F, 0x7E, 0xA000, 800, 80, 80, false},
      {"planar, index at 05h", 0x12, 0x02, 0x00, 0x05, 0x0F, 0xFF, 0xA000, 800, 80, 80, false},
      {"planar, past the 64 KB wrap", 0x12, 0x02, 0x00, 0x08, 0x0F, 0xFF, 0xA000, 0xFF00, 80, 80, false},
      {"planar, backwards", 0x12, 0x02, 0x00, 0x08, 0x0F, 0xFF, 0xA000, 4000, 0xFFB0, 0xFFB0, false},
      {"planar through another segment", 0x12, 0x02, 0x00, 0x08, 0x0F, 0xFF, 0xAFF0, 0x0050, 80, 80, false},
      {"two-colour planar", 0x11, 0x02, 0x00, 0x08, 0x0F, 0xFF, 0xA000, 800, 80, 80, false},
      {"CGA, even row first", 0x06, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB800, 160, 0x2000, kBack, false},
      {"CGA, odd row first", 0x06, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB800, 0x2000 + 160, kBack, 0x2000, false},
      {"CGA, across the window's end", 0x06, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB800, 0x7F80, 0x40, 0x40, false},
      {"CGA, to the window's last byte", 0x06, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB800, 0x7FD7, 0, 8, false},
      {"CGA, below the window", 0x06, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB000, 0x7FF0, 4, 4, false},
      {"CGA, past the 64 KB wrap", 0x06, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB800, 0xFFF0, 8, 8, false},
      {"linear 256", 0x13, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xA000, 320, 320, 320, false},
      {"text", 0x03, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xB800, 160, 160, 160, false},
  };
  // Glyph rows: blank ones, ones that reach into the second byte, one whose
  // ink lies all in the second byte.
  const uint8_t rows[] = {0x3C, 0x00, 0xFF, 0x81, 0x01, 0x00, 0x80, 0x7E, 0x42, 0x18, 0x03};
  const uint16_t count = sizeof rows;
  // The single steps, as the shell would make them.
  const auto step = [](const HelperCase& c, uint16_t offset, uint16_t i) {
    // The loops call this before they increment i, so i is still the row just handled and its
    // parity picks the step.
    return static_cast<uint16_t>(offset + ((i & 1) ? c.step_odd : c.step_even));
  };
  const auto modify = [](Adapter& a, uint16_t seg, uint16_t off, uint8_t mask, bool set) {
    // The read is more than a fetch: in planar modes it also loads the latches that the following
    // write uses, so the order and the number of reads matter to the comparison.
    const uint8_t b = a.read(seg, off);
    a.write(seg, off, set ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask));
  };
  for (const HelperCase& c : cases) {
    // The shift moves a glyph row across two bytes. It also varies the other helpers: it decides
    // whether bits are set or cleared, and gives fill widths of 3, 42 and 94 bytes.
    for (uint8_t shift : {0, 3, 7}) {
      struct Helper {
        const char* name;
        std::function<void(Adapter&)> once, plain;
      };
      const Helper helpers[] = {
          {"latch_write_rows",
           [&](Adapter& a) {
             a.latch_write_rows(c.segment, c.offset, c.step_even, c.step_odd, rows, count, shift, 0x0B);
           },
           [&](Adapter& a) {
             uint16_t off = c.offset;
             for (uint16_t i = 0; i < count; off = step(c, off, i), ++i) {
               // The row is split over a byte pair. For 3Ch and a shift of 3, the first byte gets
               // 07h and the second 80h. With a shift of 0 the second mask is 0.
               const uint8_t m0 = static_cast<uint8_t>(rows[i] >> shift);
               const uint8_t m1 = static_cast<uint8_t>((rows[i] << 8 >> shift) & 0xFF);
               for (auto [m, at] : {std::pair{m0, off}, std::pair{m1, static_cast<uint16_t>(off + 1)}}) {
                 // An empty mask means no port write, no read and no write for that byte. The port
                 // log, the latches and the byte count would each show a helper that did not skip
                 // it.
                 if (!m) continue;
                 // Only the data port is written, so the mask goes to the register already
                 // selected. In the case with the index at 05h it changes the mode register, and
                 // the helper must do the same.
                 a.port_out(0x3CF, m);
                 (void)a.read(c.segment, at);
                 a.write(c.segment, at, 0x0B);
               }
             }
           }},
          {"update_bits_rows",
           [&](Adapter& a) {
             a.update_bits_rows(c.segment, c.offset, c.step_even, c.step_odd, rows, count, shift, shift != 3);
           },
           [&](Adapter& a) {
             uint16_t off = c.offset;
             for (uint16_t i = 0; i < count; off = step(c, off, i), ++i) {
               const uint8_t m0 = static_cast<uint8_t>(rows[i] >> shift);
               const uint8_t m1 = static_cast<uint8_t>((rows[i] << 8 >> shift) & 0xFF);
               if (m0) modify(a, c.segment, off, m0, shift != 3);
               if (m1) modify(a, c.segment, static_cast<uint16_t>(off + 1), m1, shift != 3);
             }
           }},
          {"column_write",
           [&](Adapter& a) { a.column_write(c.segment, c.offset, c.step_even, 37, 0x06); },
           [&](Adapter& a) {
             // This helper takes a single step for every row, so step_even alone is used and the
             // bank alternation does not apply.
             for (uint16_t i = 0, off = c.offset; i < 37; ++i, off = static_cast<uint16_t>(off + c.step_even)) {
               (void)a.read(c.segment, off);
               a.write(c.segment, off, 0x06);
             }
           }},
          {"column_bits",
           [&](Adapter& a) { a.column_bits(c.segment, c.offset, c.step_even, c.step_odd, 37, 0x5A, shift != 0); },
           [&](Adapter& a) {
             for (uint16_t i = 0, off = c.offset; i < 37; off = step(c, off, i), ++i)
               modify(a, c.segment, off, 0x5A, shift != 0);
           }},
          {"fill_rows",
           [&](Adapter& a) { a.fill_rows(c.segment, c.offset, c.step_even, c.step_odd, 9, 0xC3, static_cast<uint16_t>(3 + 13 * shift)); },
           [&](Adapter& a) {
             for (uint16_t r = 0, off = c.offset; r < 9; off = step(c, off, r), ++r)
               for (uint16_t i = 0; i < 3 + 13 * shift; ++i) a.write(c.segment, static_cast<uint16_t>(off + i), 0xC3);
           }},
      };
      for (const Helper& h : helpers) {
        // Each helper gets a fresh pair, so nothing one helper changes can reach the next.
        Adapter once, plain;
        prepare(once, c);
        prepare(plain, c);
        // Both adapters have written the same number of bytes in prepare, so the count taken from
        // one serves as the starting point for both.
        const uint64_t before = once.bytes_written();
        h.once(once);
        h.plain(plain);
        const Observed got = observe(once, c, before), want = observe(plain, c, before);
        EXPECT_EQ(got.ports, want.ports) << h.name << ", " << c.what << ", shift " << int(shift);
        EXPECT_EQ(got.bytes, want.bytes) << h.name << ", " << c.what << ", shift " << int(shift);
        EXPECT_EQ(got.registers, want.registers) << h.name << ", " << c.what << ", shift " << int(shift);
        EXPECT_TRUE(got.memory == want.memory) << h.name << ", " << c.what << ", shift " << int(shift);
      }
    }
  }
}

TEST(Adapter, RenderShowsWhatPixelIndexSays) {
  Adapter a;
  for (uint8_t mode : {0x03, 0x06, 0x0E, 0x11, 0x12, 0x13}) {
    a.set_mode(mode);
    // A pattern over every byte value of every plane in the first rows.
    a.port_out(0x3C4, 0x02);
    for (uint16_t i = 0; i < 4096; ++i) {
      a.port_out(0x3C5, static_cast<uint8_t>(1 << (i % 4)));
      const uint16_t segment = (mode == 0x03 || mode == 0x06) ? 0xB800 : 0xA000;
      // Each plane gets its bytes at a different displacement: 0, 997, 970 or 943, from (i % 4) *
      // 997 % 1024. The planes therefore disagree and a mix-up between them would show.
      a.write(segment, static_cast<uint16_t>(i / 4 + (i % 4) * 997 % 1024),
              static_cast<uint8_t>(i * 37 + i / 256));
    }
    std::vector<uint32_t> rgb;
    a.render(rgb);
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        ASSERT_EQ(rgb[size_t(y) * a.width() + x], a.palette_rgb(a.pixel_index(x, y)))
            << "mode " << int(mode) << " at " << x << "," << y;
  }
}

TEST(Adapter, TeletypeWrapsScrollsAndEdits) {
  Adapter a;
  // The backspace only moves the cursor, so c overwrites b and the row reads "ac". The bell leaves
  // no character behind.
  for (char c : std::string("ab\bc\x07\r\nline two")) a.teletype(static_cast<uint8_t>(c));
  EXPECT_EQ(a.text_line(0), "ac");
  EXPECT_EQ(a.text_line(1), "line two");
  EXPECT_EQ(a.cursor_row(), 1);
  EXPECT_EQ(a.cursor_col(), 8);
  // Fill to the bottom, then one more line scrolls everything up by one.
  a.clear_text();
  for (int r = 0; r < 25; ++r) {
    a.teletype(static_cast<uint8_t>('A' + r));
    // No line feed follows the last letter, since one on row 24 would scroll the screen before the
    // check that Y is there.
    if (r < 24) a.teletype('\n'), a.teletype('\r');
  }
  EXPECT_EQ(a.text_line(24), "Y");
  // A line feed on the last row moves everything up by one: A is lost, B becomes the top row and Y
  // moves to row 23.
  a.teletype('\n');
  EXPECT_EQ(a.text_line(0), "B");
  EXPECT_EQ(a.text_line(23), "Y");
  EXPECT_EQ(a.text_line(24), "");
  EXPECT_EQ(a.text_cell(24, 0).attr, 0x07);
  // A full row wraps to the next one.
  a.clear_text();
  // 80 characters fill the row and the 81st goes to column 0 of the next.
  for (int i = 0; i < 81; ++i) a.teletype('x');
  EXPECT_EQ(a.text_line(0).size(), 80u);
  EXPECT_EQ(a.text_line(1), "x");
}

TEST(Adapter, TextLineKeepsInnerBlanksAndBytes) {
  Adapter a;
  a.set_text_cell(2, 0, 0xC9, 0x1F);
  a.set_text_cell(2, 5, 'z', 0x1F);
  EXPECT_EQ(a.text_line(2), std::string("\xC9    z"));
  // Treated as a plain index, row 2 column 80 would be row 3 column 0, which is why row 3 is
  // checked below.
  a.set_text_cell(2, 80, 'q', 0x07);  // off the screen: ignored
  a.set_text_cell(-1, 0, 'q', 0x07);
  EXPECT_EQ(a.text_line(3), "");
}

TEST(Adapter, TextCellsRenderWithAttributeColours) {
  Adapter a;
  // The cursor draws its own lines in the foreground colour, so it is hidden before whole cells
  // are compared.
  a.set_cursor_visible(false);
  // The low half of 1Eh is the foreground, 0Eh, and the high half the background, 1. A full block
  // shows only the first and a blank only the second.
  a.set_text_cell(0, 0, 0xDB, 0x1E);  // full block, yellow on blue
  a.set_text_cell(0, 1, 0x20, 0x1E);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(a.pixel_index(x, y), 0x0E) << x << "," << y;
      ASSERT_EQ(a.pixel_index(8 + x, y), 0x01) << x << "," << y;
    }
  std::vector<uint32_t> rgb;
  a.render(rgb);
  EXPECT_EQ(rgb[0], 0xFFFF55u);
  EXPECT_EQ(rgb[8], 0x0000AAu);
}

TEST(Adapter, CursorShowsOnItsCellsBottomLines) {
  Adapter a;
  a.set_text_cell(5, 10, 0x20, 0x07);
  a.set_cursor(5, 10);
  EXPECT_EQ(a.pixel_index(80, 5 * 16 + 15), 0x07);
  EXPECT_EQ(a.pixel_index(80, 5 * 16 + 10), 0x00);
  a.set_cursor_visible(false);
  EXPECT_EQ(a.pixel_index(80, 5 * 16 + 15), 0x00);
}

// ------------------------------------------------------------ pixel routines

class VideoTest : public MachineTest {
 protected:
  host::Adapter& adapter() { return machine().adapter(); }
  // The port writes that `action` makes.
  template <typename F>
  std::vector<Adapter::PortWrite> ports_of(F action) {
    // The log is cleared first so that the result holds only what the action wrote, and logging is
    // off again before the log is copied out.
    adapter().clear_port_log();
    adapter().set_port_logging(true);
    action();
    adapter().set_port_logging(false);
    return adapter().port_log();
  }
};

using Ports = std::vector<Adapter::PortWrite>;

TEST_F(VideoTest, ModeTable) {
  struct Row {
    uint8_t mode;
    uint16_t width, height, segment;
    uint8_t adapter_mode;
  };
  // The last two rows are modes the pixel routines have no entry of their own for: they get 640 by
  // 200 at A000h. For mode 3 this differs from the adapter, which shows 640 by 400 text, yet the
  // adapter still receives the number asked for.
  const Row rows[] = {
      {6, 640, 200, 0xB800, 6},   {15, 640, 350, 0xA000, 15}, {16, 640, 350, 0xA000, 16},
      {17, 640, 480, 0xA000, 17}, {18, 640, 480, 0xA000, 18}, {19, 320, 200, 0xA000, 19},
      {14, 640, 200, 0xA000, 14}, {3, 640, 200, 0xA000, 3},   {244, 640, 200, 0xA000, 244},
  };
  for (const Row& r : rows) {
    set_video_mode(r.mode);
    EXPECT_EQ(video_mode, r.mode);
    EXPECT_EQ(screen_width, r.width) << int(r.mode);
    EXPECT_EQ(screen_height, r.height) << int(r.mode);
    EXPECT_EQ(video_memory.segment, r.segment) << int(r.mode);
    EXPECT_EQ(video_memory.offset, 0);
    EXPECT_EQ(adapter().mode(), r.adapter_mode);
  }
}

TEST_F(VideoTest, PutPixelStopsAtTheEdges) {
  for (uint8_t mode : {6, 17, 18, 19}) {
    set_video_mode(mode);
    // 0xFFFF marks the controller's set-up as unknown, so the next pixel call programs it in full
    // instead of relying on an earlier one.
    planar_state = 0xFFFF;
    const uint64_t g = adapter().generation();
    put_pixel(screen_width, 0, 1);
    put_pixel(0, screen_height, 1);
    // -1 arrives as 65535, which lies past the right edge like any other column that is too large.
    put_pixel(static_cast<uint16_t>(-1), 5, 1);
    put_pixel(5, static_cast<uint16_t>(-1), 1);
    // An unchanged generation shows that none of the four calls wrote to memory, which is stronger
    // than finding one pixel unset.
    EXPECT_EQ(adapter().generation(), g) << int(mode);
    put_pixel(screen_width - 1, screen_height - 1, 1);
    EXPECT_EQ(pixel(screen_width - 1, screen_height - 1), 1) << int(mode);
    EXPECT_EQ(get_pixel(screen_width - 1, screen_height - 1), 1) << int(mode);
  }
}

TEST_F(VideoTest, CgaPixelsLandInTheirBank) {
  set_video_mode(6);
  put_pixel(0, 1, 1);
  EXPECT_EQ(video_read(0xB800, 0x2000), 0x80);
  EXPECT_EQ(video_read(0xB800, 0), 0x00);
  put_pixel(639, 199, 1);
  // Row 199 is odd, so it is row 99 of the second bank. Column 639 is the last bit of byte 79,
  // hence 01h.
  EXPECT_EQ(video_read(0xB800, 0x2000 + 99 * 80 + 79), 0x01);
  put_pixel(10, 4, 7);
  // Row 4 is the third row of the even bank, offset 2 * 80. Column 10 is bit 2 from the left of
  // byte 1, 80h >> 2 = 20h. Colour 7 just sets the bit, so it reads back as 1.
  EXPECT_EQ(video_read(0xB800, 2 * 80 + 1), 0x20);
  EXPECT_EQ(get_pixel(10, 4), 1);
  EXPECT_EQ(get_pixel(11, 4), 0);
  put_pixel(10, 4, 0);
  EXPECT_EQ(video_read(0xB800, 2 * 80 + 1), 0x00);
}

TEST_F(VideoTest, OneBitModesUseAPitchOf80) {
  for (uint8_t mode : {15, 17, 14}) {
    set_video_mode(mode);
    put_pixel(9, 3, 7);
    put_pixel(10, 3, 1);
    // Columns 9 and 10 share byte 1, as 40h and 20h. The 60h shows that the second pixel kept the
    // first.
    EXPECT_EQ(video_read(0xA000, 3 * 80 + 1), 0x60) << int(mode);
    EXPECT_EQ(get_pixel(9, 3), 1) << int(mode);
    put_pixel(9, 3, 0);
    EXPECT_EQ(get_pixel(9, 3), 0) << int(mode);
    EXPECT_EQ(get_pixel(10, 3), 1) << int(mode);
    // The adapter shows a set pixel white in every mode of this row.
    EXPECT_EQ(adapter().palette_rgb(pixel(10, 3)), 0xFFFFFFu) << int(mode);
    EXPECT_EQ(adapter().palette_rgb(pixel(9, 3)), 0x000000u) << int(mode);
  }
}

TEST_F(VideoTest, PlanarPixelsReadBackEveryColour) {
  for (uint8_t mode : {16, 18}) {
    set_video_mode(mode);
    planar_state = 0xFFFF;
    // Sixteen colours side by side in one byte pair, each written alone, so
    // every write must keep its neighbours through the latches.
    for (uint16_t c = 0; c < 16; ++c) put_pixel(static_cast<uint16_t>(3 + c), 7, static_cast<uint8_t>(c));
    for (uint16_t c = 0; c < 16; ++c) {
      EXPECT_EQ(get_pixel(static_cast<uint16_t>(3 + c), 7), c) << int(mode);
      EXPECT_EQ(pixel(3 + c, 7), c) << int(mode);
    }
    // F7h & 0Fh is 7, so the high half must not spill into the result.
    put_pixel(100, 7, 0xF7);  // only the low four bits count
    EXPECT_EQ(get_pixel(100, 7), 7);
  }
}

TEST_F(VideoTest, PlanarControllerIsProgrammedOncePerRun) {
  set_video_mode(18);
  planar_state = 0xFFFF;
  const Ports first = ports_of([] { put_pixel(9, 0, 5); });
  // Register 05h is set to write mode 2, then register 08h is selected and given the mask for
  // column 9, 80h >> 1 = 40h.
  EXPECT_EQ(first, (Ports{{0x3CE, 0x05}, {0x3CF, 0x02}, {0x3CE, 0x08}, {0x3CF, 0x40}}));
  EXPECT_EQ(planar_state, 0);
  // The mode and the index are still in force, so the next pixel costs a single port write: its
  // mask, 80h for column 16.
  EXPECT_EQ(ports_of([] { put_pixel(16, 0, 5); }), (Ports{{0x3CF, 0x80}}));
  const Ports read = ports_of([] { EXPECT_EQ(get_pixel(9, 0), 5); });
  // The read selects register 04h once and then fetches the planes from 3 down to 0. The index now
  // points at 04h, so planar_state must change, or the next mask would land in the read map
  // register.
  EXPECT_EQ(read, (Ports{{0x3CE, 0x04}, {0x3CF, 3}, {0x3CF, 2}, {0x3CF, 1}, {0x3CF, 0}}));
  EXPECT_EQ(planar_state, 1);
  EXPECT_EQ(ports_of([] { get_pixel(9, 0); }).size(), 4u);
  // The four writes are the same pattern as the first pixel: mode index, mode value, mask index,
  // mask.
  EXPECT_EQ(ports_of([] { put_pixel(9, 1, 2); }).size(), 4u);  // reprogrammed after a read
  EXPECT_EQ(get_pixel(9, 1), 2);
}

TEST_F(VideoTest, ModeSwitchForgetsTheControllerSetUp) {
  set_video_mode(18);
  put_pixel(0, 0, 1);  // write set-up in force
  set_video_mode(18);  // the controller is back to write mode 0
  // The mode set put the controller back to its defaults, so the remembered state has to go as
  // well. If it stayed 0, the next pixel would send only its mask and would be drawn without write
  // mode 2.
  EXPECT_EQ(planar_state, 0xFFFF);
  put_pixel(9, 0, 6);
  EXPECT_EQ(pixel(9, 0), 6);
  EXPECT_EQ(pixel(8, 0), 0);
  EXPECT_EQ(pixel(10, 0), 0);
}

TEST_F(VideoTest, ReadBeforeAnyWriteStillSelectsReadMap) {
  set_video_mode(18);
  planar_state = 0xFFFF;
  EXPECT_EQ(get_pixel(0, 0), 0);
  // Had the plane numbers been sent without first selecting register 04h, they would have gone to
  // whichever register the index named.
  EXPECT_EQ(adapter().gc_register(0x00), 0);  // nothing landed in Set/Reset
  EXPECT_EQ(planar_state, 1);
}

TEST_F(VideoTest, Linear256StoresTheByte) {
  set_video_mode(19);
  put_pixel(319, 199, 0xAB);
  put_pixel(5, 2, 0x01);
  // 199 * 320 + 319 is 63999, the last visible byte of the mode.
  EXPECT_EQ(video_read(0xA000, 199 * 320 + 319), 0xAB);
  EXPECT_EQ(video_read(0xA000, 2 * 320 + 5), 0x01);
  EXPECT_EQ(get_pixel(319, 199), 0xAB);
  EXPECT_EQ(pixel(5, 2), 0x01);
  for (uint16_t c = 0; c < 256; ++c) put_pixel(c, 9, static_cast<uint8_t>(c));
  for (uint16_t c = 0; c < 256; ++c) ASSERT_EQ(get_pixel(c, 9), c);
}

TEST_F(VideoTest, OffScreenReadsAreHarmless) {
  for (uint8_t mode : {6, 15, 17, 18, 19, 14}) {
    set_video_mode(mode);
    planar_state = 0xFFFF;
    put_pixel(0, 0, 1);
    const uint64_t g = adapter().generation();
    for (uint16_t v : {screen_width, static_cast<uint16_t>(0xFFFF), static_cast<uint16_t>(0x8000)}) {
      (void)get_pixel(v, 0);
      (void)get_pixel(0, v);
      (void)get_pixel(v, v);
    }
    // The reads may return any value. What they must not do is change the display memory, and the
    // pixel at the origin must still read correctly afterwards.
    EXPECT_EQ(adapter().generation(), g) << int(mode);
    EXPECT_EQ(get_pixel(0, 0), 1) << int(mode);
  }
}

TEST_F(VideoTest, TimerAndSpeakerPortsReachTheSpeaker) {
  adapter().clear_port_log();
  adapter().set_port_logging(true);
  // B6h selects timer channel 2, low byte then high byte, square wave, so the divisor has to
  // follow in that order.
  port_out(0x43, 0xB6);
  port_out(0x42, 0xA9);  // divisor 04A9h: 1193180 / 1193 Hz
  port_out(0x42, 0x04);
  // Bits 0 and 1 open the timer's gate and connect it to the speaker. The current value is read
  // first so that the other bits of the port are kept.
  port_out(0x61, static_cast<uint8_t>(port_in(0x61) | 3));
  adapter().set_port_logging(false);
  // The log belongs to the adapter, so it stays empty when these ports are routed to the speaker.
  EXPECT_TRUE(adapter().port_log().empty());
  // 04A9h is 1193, and 1193180 / 1193 in whole numbers is 1000 Hz.
  EXPECT_EQ(machine().speaker().tone(), 1193180u / 0x04A9);
  port_out(0x61, 0);
  EXPECT_EQ(machine().speaker().tone(), 0u);
}

}  // namespace
