// Window frames pixel by pixel, in both cell heights, and the back-to-front
// rules of a full redraw.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "support/machine_fixture.h"
#include "ui/widget.h"

namespace {

// Draws windows on the 640 by 480 screen and reads single pixels back. SetUp gives the window
// parts distinct colours, so a pixel tells which part was painted there last. The TEST_P tests
// take the cell height from their parameter, and it has to be in char_height before make is
// called, because the title bar's height and the boxes depend on it. The rules tests stay at the
// 16 set by SetUp. both_boxes lists the expected pixels and expect_pixels compares them with the
// screen.
enum : uint8_t {
  DESKTOP = 3,
  TITLE_ACTIVE = 1,
  TITLE_INACTIVE = 8,
  TITLE_TEXT = 14,
  CLIENT = 7,
  LIGHT = 15,
  DARK = 4,
  // SetUp passes no setting for this colour; the tests expect the box glyphs in colour 0.
  GLYPH = 0,
  FIELD = 2,
  FIELD_FOCUS = 5,
};

// The parameter is the cell height in pixels, and GetParam may be called only from tests declared
// with TEST_P.
class RedrawTest : public MachineTest, public ::testing::WithParamInterface<uint8_t> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    set_video_mode(0x12);
    char_height = 16;
    settings.desktop_colour = DESKTOP;
    settings.title_active_colour = TITLE_ACTIVE;
    settings.title_inactive_colour = TITLE_INACTIVE;
    settings.title_text_colour = TITLE_TEXT;
    settings.window_colour = CLIENT;
    settings.frame_light_colour = LIGHT;
    settings.frame_dark_colour = DARK;
    settings.field_colour = FIELD;
    settings.field_focus_colour = FIELD_FOCUS;
    // After this fill, a pixel that still reads DESKTOP has not been painted by a window.
    fill_screen(DESKTOP);
  }
  // The 200 by 100 pixels are the client area; the title bar adds char_height + 2 rows above it
  // and the frame lies outside both. The empty default title keeps text off the title bar pixels
  // that tests read.
  Window* make(int16_t x, int16_t y, uint8_t max, uint8_t min, const char* title = "") {
    return window_create(x, y, 200, 100, title, max, min, nullptr, nullptr);
  }
};

struct Expect {
  int dx, dy;  // from the window's (x, y), or from (x + width, y) when from_right
  bool from_right;
  uint8_t colour;
  const char* what;
};

// Pixels of a window with both boxes at (100, 60), 200 wide, 100 high, for
// cell height ch. Entries marked from_right count dx from x + width.
std::vector<Expect> both_boxes(int ch) {
  // The title bar takes rows 0 to ch + 1 and the client area the next 100, so this is the first
  // row below the window, where the frame runs: 118 for a cell of 16, 110 for a cell of 8.
  const int bottom = ch + 2 + 100;
  // The frame is light at the top and left and dark at the right and bottom, and the two corners
  // where they meet are dark. For a cell of 16 the right edge is column 300: the maximise box has
  // its frame in columns 283 and 298 and its glyph from 285 to 296, and column 282 shows the title
  // bar between the boxes.
  return {
      {-1, -1, false, LIGHT, "frame top-left"},
      {50, -1, false, LIGHT, "frame top"},
      {-1, 40, false, LIGHT, "frame left"},
      {0, -1, true, DARK, "frame top-right"},
      {0, 40, true, DARK, "frame right"},
      {-1, bottom, false, DARK, "frame bottom-left"},
      {0, bottom, true, DARK, "frame bottom-right"},
      {80, 1, false, TITLE_ACTIVE, "title bar"},
      {80, ch + 1, false, TITLE_ACTIVE, "title bar last row"},
      {80, ch + 2, false, CLIENT, "client first row"},
      {0, bottom - 1, false, CLIENT, "client last pixel"},
      // Maximise box at x + width - ch, glyph on row y + 3.
      {-ch - 1, 2, true, LIGHT, "maximise box frame left"},
      {-2, 2, true, DARK, "maximise box frame right"},
      {-ch, 3, true, CLIENT, "maximise box inside, left of glyph"},
      {-ch + 1, 3, true, GLYPH, "maximise glyph start"},
      {-4, 3, true, GLYPH, "maximise glyph end"},
      {-3, 3, true, CLIENT, "maximise box inside, right of glyph"},
      {-ch + 1, 4, true, CLIENT, "maximise box under glyph"},
      {-ch - 2, 4, true, TITLE_ACTIVE, "between the boxes"},
      // Minimise box at x + width - 2ch - 1, glyph on row y + ch - 2.
      {-2 * ch - 2, 4, true, LIGHT, "minimise box frame left"},
      {-2 * ch, ch - 2, true, GLYPH, "minimise glyph start"},
      {-ch - 5, ch - 2, true, GLYPH, "minimise glyph end"},
      {-ch - 4, ch - 2, true, CLIENT, "minimise box right of glyph"},
      {-2 * ch - 1, ch - 2, true, CLIENT, "minimise box left of glyph"},
      // System-menu box at x + 2, glyph two rows at y + ch/2.
      {1, 4, false, LIGHT, "menu box frame left"},
      {ch, 4, false, DARK, "menu box frame right"},
      {3, ch / 2, false, GLYPH, "menu glyph 1 start"},
      {ch - 2, ch / 2 + 1, false, GLYPH, "menu glyph 2 end"},
      {ch - 1, ch / 2 + 1, false, CLIENT, "menu box right of glyph 2"},
      {2, ch / 2, false, CLIENT, "menu box left of glyph 1"},
      {3, ch / 2 + 2, false, CLIENT, "menu box under glyph"},
      {ch + 1, 4, false, TITLE_ACTIVE, "title bar right of the menu box"},
  };
}

void expect_pixels(const std::function<uint8_t(int, int)>& pixel, int x, int y, int width,
                   const std::vector<Expect>& expected, int ch) {
  for (const Expect& e : expected) {
    // x + width is the first column outside the window, so with x = 100 and width = 200 a dx of -3
    // from the right means column 297.
    const int px = e.from_right ? x + width + e.dx : x + e.dx;
    EXPECT_EQ(pixel(px, y + e.dy), e.colour)
        << e.what << " at (" << px << ", " << y + e.dy << "), char height " << ch;
  }
}

TEST_P(RedrawTest, FrameAndBoxesOfAnActiveWindow) {
  char_height = GetParam();
  // window_create paints the new window as the active one itself, so the pixels can be read
  // without a draw call.
  Window* w = make(100, 60, 1, 1);
  ASSERT_TRUE(w);
  expect_pixels([this](int x, int y) { return pixel(x, y); }, 100, 60, 200,
                both_boxes(char_height), char_height);
}

TEST_P(RedrawTest, MinimiseBoxAloneKeepsItsPlace) {
  const int ch = char_height = GetParam();
  Window* w = make(100, 60, 0, 1);
  ASSERT_TRUE(w);
  // The window's right edge, 100 + 200. For a cell of 16 the minimise glyph then starts at column
  // 268, the same place as in a window with both boxes.
  const int right = 300;
  EXPECT_EQ(pixel(right - 2 * ch, 60 + ch - 2), GLYPH) << "minimise glyph";
  EXPECT_EQ(pixel(right - 2 * ch - 2, 64), LIGHT) << "minimise box frame";
  // Where the maximise box would be: plain title bar.
  for (int dx = -ch - 1; dx <= -3; ++dx)
    EXPECT_EQ(pixel(right + dx, 63), TITLE_ACTIVE) << "column " << right + dx;
}

TEST_P(RedrawTest, InactiveTitleAndMaximisedWindowWithoutFrame) {
  const int ch = char_height = GetParam();
  Window* w = make(100, 60, 1, 1);
  ASSERT_TRUE(w);
  draw_window(w, INACTIVE, DRAW_WHOLE);
  EXPECT_EQ(pixel(180, 61), TITLE_INACTIVE);
  // Wipes the frame painted by the earlier draws; a maximised window does not paint there, so the
  // old frame would still be seen.
  fill_screen(DESKTOP);
  // Setting the flag by hand, without window_maximize, keeps the position and size, so the pixels
  // where the frame used to be can be checked.
  w->flags |= WF_MAXIMIZED;
  draw_window(w, ACTIVE, DRAW_WHOLE);
  EXPECT_EQ(pixel(99, 59), DESKTOP) << "a maximised window has no frame";
  EXPECT_EQ(pixel(99, 80), DESKTOP);
  EXPECT_EQ(pixel(100, 60), TITLE_ACTIVE);
  EXPECT_EQ(pixel(150, 60 + ch + 2 + 100), DESKTOP);
}

TEST_P(RedrawTest, MaximisedWindowFillsTheScreenFromTheTopLeft) {
  const int ch = char_height = GetParam();
  Window* w = make(100, 60, 1, 1);
  window_maximize(w);
  EXPECT_EQ(pixel(0, 0), TITLE_ACTIVE);
  EXPECT_EQ(pixel(639, 0), TITLE_ACTIVE);
  EXPECT_EQ(pixel(0, ch + 2), CLIENT);
  EXPECT_EQ(pixel(639, 479), CLIENT);
  // The glyph ends four columns before the right edge, as in a normal window: 640 - 4 = 636.
  EXPECT_EQ(pixel(639 - 3, 3), GLYPH) << "maximise glyph at the screen's right edge";
}

INSTANTIATE_TEST_SUITE_P(BothCellHeights, RedrawTest, ::testing::Values(8, 16));

// These tests use TEST_F, so they run once and without a parameter. With the cell height at 16 the
// title bar is 18 rows high, the 18 seen in the tests below.
class RedrawRulesTest : public RedrawTest {};

TEST_F(RedrawRulesTest, TitleAndClientPartsLeaveEachOtherAlone) {
  Window* w = make(100, 60, 1, 1);
  // Colour 9 belongs to no window part, so where it survives, nothing was painted.
  fill_rect(100, 60 + 18, 200, 100, 9);
  draw_window(w, INACTIVE, DRAW_TITLE);
  EXPECT_EQ(pixel(180, 61), TITLE_INACTIVE);
  EXPECT_EQ(pixel(180, 100), 9) << "DRAW_TITLE painted the client area";
  fill_rect(100, 60, 200, 18, 9);
  draw_window(w, ACTIVE, DRAW_CLIENT);
  EXPECT_EQ(pixel(180, 61), 9) << "DRAW_CLIENT painted the title bar";
  EXPECT_EQ(pixel(180, 100), CLIENT);
}

TEST_F(RedrawRulesTest, FirstWidgetEndsOnTopWhereWidgetsOverlap) {
  Window* w = make(100, 60, 1, 1);
  ASSERT_TRUE(add_text_field(w, 10, 10, 50, 20, nullptr, 0));
  ASSERT_TRUE(add_text_field(w, 30, 15, 50, 20, nullptr, 0));
  // With the focus on widget 1 the two fields differ in colour. The point 40,20 in the client area
  // lies in both fields, the point 70,20 only in the second.
  w->focus_index = 1;
  draw_window(w, ACTIVE, DRAW_CLIENT);
  const int client_y = 60 + 18;
  EXPECT_EQ(pixel(100 + 40, client_y + 20), FIELD) << "overlap shows widget 0";
  EXPECT_EQ(pixel(100 + 70, client_y + 20), FIELD_FOCUS) << "widget 1 outside the overlap";
}

TEST_F(RedrawRulesTest, FullRedrawIsBackToFrontAndSkipsTheOutlinedActiveWindow) {
  Window* a = make(100, 60, 1, 1);
  Window* b = make(150, 90, 1, 1);  // on top of a, active
  redraw_all();
  EXPECT_EQ(pixel(200, 100), TITLE_ACTIVE) << "b's title bar covers a's client";
  EXPECT_EQ(pixel(120, 70), TITLE_INACTIVE) << "a drawn inactive";
  b->flags |= WF_OUTLINED;
  redraw_all();
  EXPECT_EQ(pixel(200, 100), CLIENT) << "the outlined active window is left out";
  // This point lies in b alone, so the redraw must also have painted the desktop over what b left
  // on the screen.
  EXPECT_EQ(pixel(330, 150), DESKTOP);
  // An outlined window that is not active is still drawn.
  window_activate(0, NO_REDRAW);
  redraw_all();
  EXPECT_EQ(pixel(330, 150), CLIENT);
  EXPECT_EQ(pixel(120, 70), TITLE_ACTIVE);
  (void)a;
}

TEST_F(RedrawRulesTest, MinimisedWindowsAreNotDrawn) {
  Window* a = make(100, 60, 1, 1);
  Window* b = make(300, 200, 1, 1);
  window_minimize(a);
  window_minimize(b);
  EXPECT_EQ(active_window, -1);
  // Samples every seventh pixel of an area that holds both windows with their frames.
  for (int x = 90; x < 520; x += 7)
    for (int y = 50; y < 330; y += 7) ASSERT_EQ(pixel(x, y), DESKTOP) << x << "," << y;
}

// The title stops at its right limit, x + width - 24, even over the boxes.
TEST_F(RedrawRulesTest, LongTitleStopsAtItsRightLimit) {
  const std::filesystem::path font =
      std::filesystem::path(ORVANDEL_RUNTIME_DIR) / "FONTS" / "VGA.FON";
  // The font comes from the runtime directory, which may not have been built, so its absence skips
  // the test instead of failing it.
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "runtime fonts not built: " << font;
  std::ifstream in(font, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  write_file("FONTS/VGA.FON", bytes.str());
  // The font has to be loaded before the window is made, because the title is drawn during
  // creation.
  load_font("FONTS/VGA.FON", normal_font);
  ASSERT_NE(normal_font, nullptr);
  Window* w = make(100, 60, 1, 1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  ASSERT_TRUE(w);
  int text_pixels = 0;
  for (int y = 60; y < 60 + 18; ++y) {
    // Counting starts at column 120, to the right of the system-menu box, and stops before the
    // limit, 300 - 24 = 276.
    for (int x = 100 + 20; x < 300 - 24; ++x) text_pixels += pixel(x, y) == TITLE_TEXT;
    for (int x = 300 - 24; x < 300; ++x)
      EXPECT_NE(pixel(x, y), TITLE_TEXT) << "title past its limit at (" << x << ", " << y << ")";
  }
  // Without this check the test would also pass if no title were drawn at all.
  EXPECT_GT(text_pixels, 100) << "no title drawn";
  // It covers the minimise box, drawn before it, up to the limit.
  int over_box = 0;
  // Columns 267 to 275 are the part of the minimise box that lies before the limit.
  for (int y = 62; y < 60 + 16; ++y)
    for (int x = 300 - 33; x < 300 - 24; ++x) over_box += pixel(x, y) == TITLE_TEXT;
  EXPECT_GT(over_box, 0);
}

}  // namespace
