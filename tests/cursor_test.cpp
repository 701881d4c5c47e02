// The mouse: start-up with and without a driver, the pointer kept from the
// motion counters with its clamping, and the cursor's three update modes.
#include <string>

#include "core/window.h"
#include "gfx/draw.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "support/machine_fixture.h"

namespace {

enum : uint8_t { BACKGROUND = 9 };

// The arrow's first rows; the rest of the file is zero.
const std::string kShape = std::string("\x80\xC0\xE0\xF0", 4) + std::string(8, '\0');

class CursorTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    set_video_mode(18);  // 640 x 480
  }
  MouseState* start(const std::string& shape = kShape) {
    write_file("NORMAL.CUR", shape);
    MouseState* m = mouse_init();
    EXPECT_NE(m, nullptr);
    return m;
  }
  // The screen as one string (a region of it), for before/after comparisons.
  std::string snapshot(int x, int y, int w, int h) {
    std::string out;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) out += char('a' + pixel(x + c, y + r));
    return out;
  }
  // Cells of colour 0 in a region.
  int black(int x, int y, int w, int h) {
    int n = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) n += pixel(x + c, y + r) == 0;
    return n;
  }
};

TEST_F(CursorTest, InitStartsAtTheFixedPlace) {
  MouseState* m = start();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(mouse, m);
  EXPECT_EQ(m->x, 160);
  EXPECT_EQ(m->y, 100);
  EXPECT_EQ(m->buttons, 0);
  EXPECT_NE(title_area, nullptr);
}

class NoMouseTest : public CursorTest {
  void configure(host::Options& o) override { o.no_mouse = true; }
};

TEST_F(NoMouseTest, NoDriverMeansNoMouseAndNoCursor) {
  write_file("NORMAL.CUR", kShape);
  EXPECT_EQ(mouse_init(), nullptr);
  EXPECT_EQ(mouse, nullptr);
  EXPECT_EQ(title_area, nullptr);
  fill_rect(0, 0, 640, 480, BACKGROUND);
  cursor_update(CURSOR_DRAW);
  cursor_update(CURSOR_HIDE);
  EXPECT_EQ(black(0, 0, 640, 480), 0);
}

TEST_F(CursorTest, PollClampsAndReportsOnlyTheMovementMade) {
  struct Case {
    uint8_t mode;
    int16_t x, y, mx, my;      // start and mickeys
    int16_t ex, ey, edx, edy;  // position and reported motion after the poll
  } cases[] = {
      {18, 639, 100, 20, 0, 639, 100, 0, 0},  // against the right edge: nothing moves
      {18, 630, 100, 20, 0, 639, 100, 9, 0},
      {18, 5, 100, -10, 0, 0, 100, -5, 0},
      {18, 100, 470, 0, 20, 100, 479, 0, 9},
      {18, 100, 3, 4, -10, 104, 0, 4, -3},
      {18, 0, 0, -5, -5, 0, 0, 0, 0},
      {18, 320, 240, 7, -3, 327, 237, 7, -3},
      {18, 320, 240, 32767, -32768, 639, 0, 319, -240},  // no 16-bit wrap
      {6, 100, 195, 0, 20, 100, 199, 0, 4},              // 640 x 200
      {19, 300, 100, 50, 0, 319, 100, 19, 0},            // 320 x 200
  };
  for (const auto& c : cases) {
    set_video_mode(c.mode);
    MouseState* m = start();
    ASSERT_NE(m, nullptr);
    mouse_poll();  // whatever the driver still had
    m->x = c.x;
    m->y = c.y;
    mouse_move(c.mx, c.my);
    const MouseMotion* motion = mouse_poll();
    EXPECT_EQ(m->x, c.ex) << "case at " << c.x << "," << c.y;
    EXPECT_EQ(m->y, c.ey) << "case at " << c.x << "," << c.y;
    if (c.edx == 0 && c.edy == 0) {
      EXPECT_EQ(motion, nullptr) << "case at " << c.x << "," << c.y;
    } else {
      ASSERT_EQ(motion, &mouse_motion);
      EXPECT_EQ(motion->dx, c.edx);
      EXPECT_EQ(motion->dy, c.edy);
    }
    mouse_reset();
  }
}

TEST_F(CursorTest, ButtonChangeAloneReturnsNoneButIsKept) {
  MouseState* m = start();
  mouse_poll();
  mouse_down();
  EXPECT_EQ(mouse_poll(), nullptr);
  EXPECT_EQ(m->buttons, MOUSE_LEFT);
  mouse_down(true);
  EXPECT_EQ(mouse_poll(), nullptr);
  EXPECT_EQ(m->buttons, MOUSE_LEFT | MOUSE_RIGHT);
  // Two changes before a poll are seen one per poll, in order.
  mouse_up();
  mouse_up(true);
  mouse_poll();
  EXPECT_EQ(m->buttons, MOUSE_RIGHT);
  mouse_poll();
  EXPECT_EQ(m->buttons, 0);
}

// 640 x 480, 640 x 200 and back: the pointer stays under the host's, also
// after a move made while the smaller screen clamped the shell's pointer.
TEST_F(CursorTest, PointerFollowsTheHostThroughModeChanges) {
  MouseState* m = start();
  struct Step {
    uint8_t mode;
    bool poll_first;  // a poll sees the new screen before the host pointer moves
    int x, y;
  };
  const Step trip[] = {{18, false, 600, 450}, {6, true, 300, 150}, {18, true, 320, 470},
                       {6, false, 630, 120}, {18, false, 5, 479}, {6, false, 639, 199},
                       {18, true, 10, 300}};
  for (const Step& step : trip) {
    if (step.mode != video_mode) set_video_mode(step.mode);
    if (step.poll_first) mouse_poll();
    mouse_to(step.x, step.y);
    mouse_poll();
    ASSERT_EQ(m->x, step.x) << "mode " << int(step.mode);
    ASSERT_EQ(m->y, step.y) << "mode " << int(step.mode);
    fill_rect(0, 0, screen_width, screen_height, BACKGROUND);
    cursor_update(CURSOR_SAVE);
    cursor_update(CURSOR_DRAW);
    EXPECT_EQ(pixel(step.x, step.y), 0) << "the hot spot is under the host pointer";
    cursor_update(CURSOR_HIDE);
  }
}

// A click whose press and release reach the driver together is still seen
// by the shell's polling: down for one poll, up at the next.
TEST_F(CursorTest, PressAndReleaseInOnePumpAreBothSeen) {
  MouseState* m = start();
  mouse_to(200, 300);
  mouse_down();
  mouse_up();
  mouse_poll();
  EXPECT_EQ(m->x, 200);
  EXPECT_EQ(m->buttons, MOUSE_LEFT);
  mouse_poll();
  EXPECT_EQ(m->buttons, 0);
}

// A redraw between cover and uncover: the cursor comes back only where it
// was showing, a cursor elsewhere is left alone, and whatever the case the
// place the next draw restores shows the redrawn pixels.
TEST_F(CursorTest, CoverAndUncoverKeepTheSaveUnderTrue) {
  struct Case {
    bool showing;
    int rx, ry;  // the redrawn 20 x 20 square
    bool cursor_after;
  };
  const Case cases[] = {
      {true, 95, 45, true},     // showing, under the redraw
      {false, 95, 45, false},   // hidden after a repaint, under the redraw
      {true, 300, 300, true},   // showing, elsewhere
      {true, 107, 61, true},    // the square only touches the cell's corner
  };
  MouseState* m = start(std::string(12, '\xFF'));
  for (const Case& c : cases) {
    fill_rect(0, 0, 640, 480, BACKGROUND);
    m->x = 100;
    m->y = 50;
    cursor_update(CURSOR_SAVE);
    if (c.showing) cursor_update(CURSOR_DRAW);
    const CursorCover cover = cursor_cover(static_cast<int16_t>(c.rx), static_cast<int16_t>(c.ry), 20, 20);
    fill_rect(static_cast<int16_t>(c.rx), static_cast<int16_t>(c.ry), 20, 20, 4);
    cursor_uncover(cover);
    EXPECT_EQ(pixel(100, 50) == 0, c.cursor_after) << c.rx << "," << c.ry;
    m->x = 200;
    m->y = 200;
    cursor_update(CURSOR_DRAW);
    cursor_update(CURSOR_HIDE);
    const bool inside = c.rx <= 100 && 100 < c.rx + 20 && c.ry <= 50 && 50 < c.ry + 20;
    EXPECT_EQ(pixel(100, 50), inside ? 4 : BACKGROUND) << c.rx << "," << c.ry;
    EXPECT_EQ(pixel(c.rx + 19, c.ry + 19), 4) << "the redraw's corner";
  }
}

TEST_F(CursorTest, DrawSaveHideKeepTheScreen) {
  fill_rect(0, 0, 640, 480, BACKGROUND);
  put_pixel(101, 51, 4);  // something under the cursor worth keeping
  MouseState* m = start();
  m->x = 100;
  m->y = 50;
  const std::string before = snapshot(90, 40, 30, 30);

  cursor_update(CURSOR_SAVE);
  EXPECT_EQ(snapshot(90, 40, 30, 30), before) << "SAVE draws nothing";

  cursor_update(CURSOR_DRAW);
  EXPECT_EQ(black(90, 40, 30, 30), 1 + 2 + 3 + 4) << "the arrow's ten pixels";
  EXPECT_EQ(pixel(100, 50), 0) << "the hot spot is the pointer";
  EXPECT_EQ(pixel(101, 51), 0);
  EXPECT_EQ(pixel(101, 50), BACKGROUND);

  cursor_update(CURSOR_HIDE);
  EXPECT_EQ(snapshot(90, 40, 30, 30), before);
  cursor_update(CURSOR_HIDE);
  EXPECT_EQ(snapshot(90, 40, 30, 30), before) << "a second HIDE changes nothing";

  cursor_update(3);
  cursor_update(255);
  EXPECT_EQ(snapshot(90, 40, 30, 30), before) << "unknown modes do nothing";
}

TEST_F(CursorTest, MoveRestoresTheOldPlace) {
  fill_rect(0, 0, 640, 480, BACKGROUND);
  MouseState* m = start();
  cursor_update(CURSOR_SAVE);
  cursor_update(CURSOR_DRAW);
  EXPECT_EQ(black(160, 100, 8, 12), 10);
  mouse_poll();
  mouse_move(30, 5);
  ASSERT_NE(mouse_poll(), nullptr);
  cursor_update(CURSOR_DRAW);
  EXPECT_EQ(black(160, 100, 8, 12), 0) << "gone from the old place";
  EXPECT_EQ(black(m->x, m->y, 8, 12), 10);
  EXPECT_EQ(black(0, 0, 640, 480), 10);
}

TEST_F(CursorTest, AtTheBottomRightOnlyTheHotSpotShows) {
  fill_rect(0, 0, 640, 480, BACKGROUND);
  MouseState* m = start();
  cursor_update(CURSOR_SAVE);
  cursor_update(CURSOR_DRAW);
  mouse_poll();
  mouse_move(1000, 1000);
  ASSERT_NE(mouse_poll(), nullptr);
  ASSERT_EQ(m->x, 639);
  ASSERT_EQ(m->y, 479);
  cursor_update(CURSOR_DRAW);
  EXPECT_EQ(pixel(639, 479), 0);
  EXPECT_EQ(black(0, 0, 640, 480), 1);
  cursor_update(CURSOR_HIDE);
  EXPECT_EQ(black(0, 0, 640, 480), 0);
}

TEST_F(CursorTest, ShortOrMissingShapeFileDrawsOnlyWhatItHas) {
  fill_rect(0, 0, 640, 480, BACKGROUND);
  struct Case {
    const char* what;
    bool file;
    std::string shape;
    int pixels;
  } cases[] = {
      {"twelve zero bytes", true, std::string(12, '\0'), 0},
      {"one byte 80h", true, std::string("\x80", 1), 1},
      {"longer than 12", true, std::string(12, '\0') + std::string(8, '\xFF'), 0},
      {"no file", false, "", 0},
  };
  for (const auto& c : cases) {
    mouse_reset();
    remove_file("NORMAL.CUR");
    if (c.file) write_file("NORMAL.CUR", c.shape);
    ASSERT_NE(mouse_init(), nullptr) << c.what;
    cursor_update(CURSOR_SAVE);
    cursor_update(CURSOR_DRAW);
    EXPECT_EQ(black(0, 0, 640, 480), c.pixels) << c.what;
    cursor_update(CURSOR_HIDE);
    EXPECT_EQ(black(0, 0, 640, 480), 0) << c.what;
  }
}

TEST_F(CursorTest, SaveUnderStartsAsColourZeroAtTheStartPlace) {
  fill_rect(0, 0, 640, 480, BACKGROUND);
  start();
  cursor_update(CURSOR_HIDE);
  EXPECT_EQ(black(160, 100, 8, 12), 96);
  EXPECT_EQ(black(0, 0, 640, 480), 96);
}

}  // namespace
