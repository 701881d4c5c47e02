// Rectangle and screen fills to the exact column in every mode family,
// clipping, lines, frame styles and the drag outline's save-under. Pixels are
// checked as the adapter shows them, not through the shell's own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "core/settings.h"
#include "gfx/draw.h"
#include "gfx/video.h"
#include "host/video/adapter.h"
#include "platform/bios.h"
#include "support/machine_fixture.h"

namespace {

class DrawTest : public MachineTest {
 protected:
  host::Adapter& adapter() { return machine().adapter(); }
  void use_mode(uint8_t mode) {
    set_video_mode(mode);
    planar_state = 0xFFFF;
  }
  std::vector<uint8_t> screen() {
    std::vector<uint8_t> s(static_cast<size_t>(screen_width) * screen_height);
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) s[static_cast<size_t>(y) * screen_width + x] = pixel(x, y);
    return s;
  }
  // Every pixel of the screen against a predicate of (x, y) giving the
  // expected colour; reports the first few that differ.
  template <typename F>
  void expect_screen(F expected, const char* what) {
    int bad = 0;
    for (int y = 0; y < screen_height && bad < 5; ++y)
      for (int x = 0; x < screen_width && bad < 5; ++x)
        if (pixel(x, y) != expected(x, y)) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(pixel(x, y))
                        << ", expected " << int(expected(x, y));
          ++bad;
        }
  }
};

// Background and fill colours of a mode, as the adapter shows them.
struct ModeColours {
  uint8_t mode;
  uint8_t background, fill;  // what the shell writes
  uint8_t shown_background, shown_fill;  // what the adapter's pixel index is
};
const ModeColours kModes[] = {
    {6, 0, 1, 0, 1},       {6, 255, 0, 1, 0},      {15, 0, 7, 0, 1},   {17, 255, 0, 1, 0},
    {16, 5, 10, 5, 10},    {18, 9, 6, 9, 6},       {19, 40, 200, 40, 200},
    {14, 0, 1, 0, 15},  // the default row: one bit per pixel, shown white
};

TEST_F(DrawTest, FillRectChangesExactlyItsColumns) {
  struct Span {
    int16_t x;
    uint16_t w;
  };
  // Inside one byte, starting on a byte edge, ending on one, spanning many,
  // whole bytes only, and the screen's last byte.
  const Span spans[] = {{3, 4}, {8, 3}, {5, 3}, {3, 30}, {0, 8}, {16, 24}, {7, 2}, {630, 10}};
  for (const ModeColours& m : kModes) {
    for (const Span& s : spans) {
      use_mode(m.mode);
      fill_screen(m.background);
      fill_rect(s.x, 1, s.w, 2, m.fill);
      const int x0 = s.x, x1 = s.x + s.w;
      if (x1 > screen_width) continue;
      expect_screen(
          [&](int x, int y) {
            return (y >= 1 && y <= 2 && x >= x0 && x < x1) ? m.shown_fill : m.shown_background;
          },
          ("mode " + std::to_string(m.mode) + " x " + std::to_string(s.x) + " w " + std::to_string(s.w))
              .c_str());
    }
  }
}

TEST_F(DrawTest, FillRectClipsToTheScreen) {
  struct Case {
    int16_t x, y;
    uint16_t w, h;
    int x0, x1, y0, y1;  // expected filled columns [x0, x1), rows [y0, y1)
  };
  const Case cases[] = {
      {-10, 0, 10, 1, 0, 0, 0, 0},            // wholly left
      {-10, 0, 15, 1, 0, 5, 0, 1},            // columns 0 to 4
      {0, 485, 10, 10, 0, 0, 0, 0},           // below the screen
      {0, -3, 4, 5, 0, 4, 0, 2},              // rows 0 and 1
      {0, -5, 4, 5, 0, 0, 0, 0},              // wholly above
      {630, 470, 65535, 65535, 630, 640, 470, 480},  // huge sizes do not wrap
      {640, 0, 5, 5, 0, 0, 0, 0},             // starts at the right edge
      {0, 480, 5, 5, 0, 0, 0, 0},             // starts at the bottom edge
      {5, 5, 0, 5, 0, 0, 0, 0},               // empty
  };
  for (uint8_t mode : {18, 17}) {
    for (const Case& c : cases) {
      use_mode(mode);
      fill_screen(0);
      fill_rect(c.x, c.y, c.w, c.h, 1);
      expect_screen([&](int x, int y) { return (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) ? 1 : 0; },
                    ("clip x " + std::to_string(c.x) + " y " + std::to_string(c.y)).c_str());
    }
  }
}

TEST_F(DrawTest, PlanarFillWritesTheBitMaskOncePerColumn) {
  use_mode(18);
  fill_screen(0);  // leaves the write set-up
  machine().adapter().clear_port_log();
  machine().adapter().set_port_logging(true);
  fill_rect(3, 10, 30, 20, 4);
  machine().adapter().set_port_logging(false);
  const auto& log = machine().adapter().port_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], (host::Adapter::PortWrite{0x3CF, 0x1F}));
  EXPECT_EQ(log[1], (host::Adapter::PortWrite{0x3CF, 0xFF}));
  EXPECT_EQ(log[2], (host::Adapter::PortWrite{0x3CF, 0x80}));  // column 32
  EXPECT_EQ(planar_state, 0);
  // After a read the fill programs the write set-up again first.
  (void)get_pixel(0, 0);
  machine().adapter().clear_port_log();
  machine().adapter().set_port_logging(true);
  fill_rect(8, 0, 8, 1, 4);
  machine().adapter().set_port_logging(false);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], (host::Adapter::PortWrite{0x3CE, 0x05}));
  EXPECT_EQ(log[3], (host::Adapter::PortWrite{0x3CF, 0xFF}));
  EXPECT_EQ(pixel(7, 0), 0);
  EXPECT_EQ(pixel(8, 0), 4);
  // And the next pixel write sets its own mask.
  put_pixel(20, 0, 2);
  EXPECT_EQ(pixel(20, 0), 2);
  EXPECT_EQ(pixel(21, 0), 0);
}

TEST_F(DrawTest, FillScreenThenReadInMode18) {
  use_mode(18);
  put_pixel(0, 0, 3);
  (void)get_pixel(0, 0);  // the controller is now in the read set-up
  fill_screen(13);
  EXPECT_EQ(planar_state, 0);
  EXPECT_EQ(get_pixel(0, 0), 13);
  EXPECT_EQ(get_pixel(639, 479), 13);
  expect_screen([](int, int) { return 13; }, "mode 18 fill");
}

TEST_F(DrawTest, FillScreenInEachFamily) {
  use_mode(6);
  fill_screen(0x55);  // an 8-pixel pattern: every other column
  expect_screen([](int x, int) { return (x & 1) ? 1 : 0; }, "mode 6 pattern");
  use_mode(17);
  fill_screen(7);
  expect_screen([](int, int) { return 1; }, "mode 17");
  use_mode(15);
  fill_screen(0);
  expect_screen([](int, int) { return 0; }, "mode 15");
  use_mode(19);
  fill_screen(77);
  expect_screen([](int, int) { return 77; }, "mode 19");
  use_mode(14);
  fill_screen(1);
  expect_screen([](int, int) { return 15; }, "mode 14");
}

TEST_F(DrawTest, FillScreenWritesOnlyTheVisibleFrame) {
  use_mode(6);
  // The 192 bytes after the even bank and after the odd bank are not shown.
  video_write(0xB800, 8000, 0x5A);
  video_write(0xB800, 0x2000 + 8000, 0xA5);
  fill_screen(0xFF);
  EXPECT_EQ(video_read(0xB800, 8000), 0x5A);
  EXPECT_EQ(video_read(0xB800, 0x2000 + 8000), 0xA5);
  use_mode(17);
  video_write(0xA000, 80 * 480, 0x5A);
  fill_screen(1);
  EXPECT_EQ(video_read(0xA000, 80 * 480), 0x5A);
}

TEST_F(DrawTest, LinesSetTheirPixelsInEitherDirection) {
  struct Line {
    int16_t x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;
  };
  const Line lines[] = {
      {5, 3, 1, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {2, 1, 2, 4, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {7, 7, 7, 7, {{7, 7}}},
      {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {-2, 0, 1, 0, {{0, 0}, {1, 0}}},  // off-screen points are dropped
  };
  for (const Line& l : lines) {
    use_mode(19);
    fill_screen(0);
    draw_line(l.x0, l.y0, l.x1, l.y1, 9);
    expect_screen(
        [&](int x, int y) {
          for (auto [px, py] : l.pixels)
            if (px == x && py == y) return 9;
          return 0;
        },
        "line");
  }
}

// Rows and columns go through the byte-wise fills and glyph rows a byte at a
// time; both must set exactly the pixels that put_pixel one by one sets, in
// every mode family, over the screen's edges too.
TEST_F(DrawTest, RowsColumnsAndPixelRowsSetWhatPutPixelSets) {
  struct Line {
    int16_t x0, y0, x1, y1;
  };
  const Line lines[] = {
      {3, 5, 300, 5},     {300, 6, 3, 6},      {7, 0, 8, 0},          {-20, 9, 12, 9},
      {630, 10, 700, 10}, {-32768, 11, 32767, 11}, {9, 3, 9, 150},   {10, 150, 10, 3},
      {15, -40, 15, 5},   {639, 470, 639, 600},    {0, -32768, 0, 32767}, {4, 4, 4, 4},
  };
  struct Row {
    uint16_t x, y;
    uint8_t bits;
  };
  const Row rows[] = {{0, 20, 0xFF}, {5, 21, 0xA5}, {8, 22, 0x81}, {636, 23, 0xFF},
                      {65533, 24, 0xFF}, {100, 1000, 0xFF}, {13, 25, 0}};
  for (const ModeColours& m : kModes) {
    SCOPED_TRACE(int(m.mode));
    use_mode(m.mode);
    fill_screen(m.background);
    for (const Line& l : lines) draw_line(l.x0, l.y0, l.x1, l.y1, m.fill);
    for (const Row& r : rows) put_pixel_row(r.x, r.y, r.bits, m.fill);
    const std::vector<uint8_t> fast = screen();

    use_mode(m.mode);
    fill_screen(m.background);
    for (const Line& l : lines) {
      const int dx = l.x1 > l.x0 ? 1 : -1, dy = l.y1 > l.y0 ? 1 : -1;
      for (int x = l.x0;; x += dx) {
        for (int y = l.y0;; y += dy) {
          put_pixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), m.fill);
          if (y == l.y1) break;
        }
        if (x == l.x1) break;
      }
    }
    for (const Row& r : rows)
      for (int c = 0; c < 8; ++c)
        if (r.bits & (0x80 >> c)) put_pixel(static_cast<uint16_t>(r.x + c), r.y, m.fill);
    EXPECT_TRUE(screen() == fast);
  }
}

// A glyph's rows in one call are the same pixels and the same port writes as
// the rows one at a time, over every edge of the screen and the 16-bit wrap.
TEST_F(DrawTest, PixelRowsInOneCallAreTheRowsOneByOne) {
  const uint8_t rows[] = {0x3C, 0x00, 0xFF, 0x81, 0x01, 0x80, 0x7E, 0x00, 0x18};
  struct Place {
    uint16_t x, y, count;
  };
  const Place places[] = {
      {5, 10, 9},   {8, 10, 9},    {632, 30, 9},  {633, 31, 9},   {65533, 32, 9},
      {100, 0, 9},  {101, 195, 9}, {102, 345, 9}, {103, 475, 9},  {104, 65532, 9},
      {105, 65535, 1}, {106, 1000, 9}, {107, 40, 0}, {108, 41, 2},
      // One row past the bottom of each height.
      {109, 192, 9},  {110, 342, 9}, {111, 472, 9},
  };
  for (const ModeColours& m : kModes) {
    SCOPED_TRACE(int(m.mode));
    // With the log on and off: the adapter takes other paths when it logs.
    const auto draw = [&](bool at_once, bool log) {
      use_mode(m.mode);
      fill_screen(m.background);
      (void)get_pixel(0, 0);  // the planar modes must program the write set-up again
      adapter().clear_port_log();
      adapter().set_port_logging(log);
      const uint64_t bytes = adapter().bytes_written();
      for (const Place& p : places) {
        if (at_once) {
          put_pixel_rows(p.x, p.y, rows, p.count, m.fill);
        } else {
          for (uint16_t i = 0; i < p.count; ++i)
            put_pixel_row(p.x, static_cast<uint16_t>(p.y + i), rows[i], m.fill);
        }
      }
      adapter().set_port_logging(false);
      return std::tuple{screen(), adapter().port_log(), adapter().bytes_written() - bytes};
    };
    for (bool log : {false, true}) {
      const auto once = draw(true, log), each = draw(false, log);
      EXPECT_TRUE(std::get<0>(once) == std::get<0>(each)) << "log " << log;
      EXPECT_TRUE(std::get<1>(once) == std::get<1>(each)) << "log " << log;
      EXPECT_EQ(std::get<2>(once), std::get<2>(each)) << "log " << log;
    }
  }
}

TEST_F(DrawTest, SteepLinesAreConnected) {
  use_mode(19);
  fill_screen(0);
  draw_line(10, 10, 13, 20, 5);
  int count = 0;
  for (int y = 10; y <= 20; ++y) {
    int in_row = 0;
    for (int x = 10; x <= 13; ++x) in_row += pixel(x, y) == 5;
    EXPECT_EQ(in_row, 1) << "row " << y;
    count += in_row;
  }
  EXPECT_EQ(count, 11);
  EXPECT_EQ(pixel(13, 20), 5);
}

TEST_F(DrawTest, FrameStylesAndCorners) {
  enum : uint8_t { LIGHT = 15, DARK = 8, DESK = 3 };
  settings.frame_light_colour = LIGHT;
  settings.frame_dark_colour = DARK;
  settings.desktop_colour = DESK;
  struct Style {
    uint8_t style, top, left, right, bottom;
  };
  const Style styles[] = {
      {FRAME_RAISED, LIGHT, LIGHT, DARK, DARK}, {FRAME_SUNKEN, DARK, DARK, LIGHT, LIGHT},
      {FRAME_LIGHT, LIGHT, LIGHT, LIGHT, LIGHT}, {FRAME_DARK, DARK, DARK, DARK, DARK},
      {FRAME_ERASE, DESK, DESK, DESK, DESK},     {7, DARK, DARK, DARK, DARK},
  };
  for (const Style& s : styles) {
    use_mode(18);
    fill_screen(0);
    draw_frame(10, 10, 20, 5, s.style);
    // Sides in the order top, left, right, bottom; corners take the later one.
    expect_screen(
        [&](int x, int y) -> int {
          const bool in_x = x >= 9 && x <= 30, in_y = y >= 9 && y <= 15;
          if (y == 15 && in_x) return s.bottom;
          if (x == 30 && in_y) return s.right;
          if (x == 9 && in_y) return s.left;
          if (y == 9 && in_x) return s.top;
          return 0;
        },
        ("style " + std::to_string(s.style)).c_str());
  }
  use_mode(18);
  fill_screen(0);
  draw_frame(10, 10, 20, 5, FRAME_RAISED);
  EXPECT_EQ(pixel(30, 9), DARK);
  EXPECT_EQ(pixel(9, 9), LIGHT);
  EXPECT_EQ(pixel(9, 15), DARK);
  EXPECT_EQ(pixel(30, 15), DARK);
}

class OutlineTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    settings.frame_light_colour = 15;
    settings.frame_dark_colour = 8;
    use_mode(18);
    // A busy background, so that any pixel put back wrongly shows.
    for (uint16_t y = 0; y < screen_height; ++y)
      for (uint16_t x = 0; x < screen_width; ++x)
        put_pixel(x, y, static_cast<uint8_t>((x * 7 + y * 3) & 15));
    before_ = screen();
  }
  static bool on_frame(int x, int y, int fx, int fy, int fw, int fh) {
    const bool in_x = x >= fx - 1 && x <= fx + fw, in_y = y >= fy - 1 && y <= fy + fh;
    return (in_x && (y == fy - 1 || y == fy + fh)) || (in_y && (x == fx - 1 || x == fx + fw));
  }
  // The screen is the background except on the frame of (x, y, w, h), which
  // shows the raised frame's colours.
  void expect_only_frame(int fx, int fy, int fw, int fh) {
    expect_screen(
        [&](int x, int y) -> int {
          if (!on_frame(x, y, fx, fy, fw, fh)) return before_[static_cast<size_t>(y) * screen_width + x];
          return (y == fy + fh || x == fx + fw) ? 8 : 15;
        },
        "outline");
  }
  std::vector<uint8_t> before_;
};

TEST_F(OutlineTest, MovesLeaveTheScreenAsItWas) {
  const size_t blocks = live_blocks();
  drag_outline(100, 50, 200, 120, OUTLINE_BEGIN);
  expect_only_frame(100, 50, 200, 120);
  drag_outline(110, 55, 200, 120, OUTLINE_MOVE);
  drag_outline(140, 90, 200, 120, OUTLINE_MOVE);  // overlaps the last one
  expect_only_frame(140, 90, 200, 120);
  drag_outline(140, 90, 200, 120, OUTLINE_END);
  expect_only_frame(140, 90, 200, 120);  // the frame stays until the redraw
  EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(OutlineTest, ResizeAndEdgesOfTheScreen) {
  const size_t blocks = live_blocks();
  drag_outline(0, 0, 50, 40, OUTLINE_BEGIN);  // top and left sides off screen
  drag_outline(500, 400, 300, 200, OUTLINE_RESIZE);  // runs off the bottom right
  expect_only_frame(500, 400, 300, 200);
  drag_outline(20, 30, 60, 70, OUTLINE_RESIZE);
  expect_only_frame(20, 30, 60, 70);
  // A move with another size must not overrun the saved pixels.
  drag_outline(25, 35, 200, 90, OUTLINE_MOVE);
  expect_only_frame(25, 35, 200, 90);
  drag_outline(0, 0, 0, 0, OUTLINE_END);
  EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(OutlineTest, NoMemoryMeansNoOutline) {
  const size_t blocks = live_blocks();
  fail_allocation_after(1);
  drag_outline(100, 50, 200, 120, OUTLINE_BEGIN);
  fail_allocation_after(0);
  drag_outline(120, 60, 200, 120, OUTLINE_MOVE);
  drag_outline(120, 60, 220, 130, OUTLINE_RESIZE);
  EXPECT_EQ(screen(), before_);
  drag_outline(0, 0, 0, 0, OUTLINE_END);
  EXPECT_EQ(live_blocks(), blocks);
  // A resize that cannot get its new buffer ends the outline for this drag.
  drag_outline(100, 50, 200, 120, OUTLINE_BEGIN);
  fail_allocation_after(1);
  drag_outline(100, 50, 250, 150, OUTLINE_RESIZE);
  fail_allocation_after(0);
  EXPECT_EQ(screen(), before_);
  drag_outline(130, 50, 250, 150, OUTLINE_MOVE);
  EXPECT_EQ(screen(), before_);
  drag_outline(0, 0, 0, 0, OUTLINE_END);
  EXPECT_EQ(live_blocks(), blocks);
}

}  // namespace
