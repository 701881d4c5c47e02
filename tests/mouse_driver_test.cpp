// The int 33h driver: reset, clamping to the mode, counters since the last
// read, and the seamless and captured ways of moving it.
#include <gtest/gtest.h>

#include "host/mouse.h"
#include "platform/bios.h"
#include "support/machine_fixture.h"

namespace {

using host::MouseDriver;

MouseDriver driver_of_size(int w, int h) {
  MouseDriver d;
  d.set_screen_size_source([w, h] { return std::pair<int, int>{w, h}; });
  return d;
}

TEST(MouseDriver, ResetAnswersInstalledWithTwoButtons) {
  MouseDriver d = driver_of_size(640, 480);
  d.move_relative(50, 50);
  uint16_t buttons = 0;
  EXPECT_EQ(d.reset(&buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(d.x(), 160);
  EXPECT_EQ(d.y(), 100);
  int16_t dx = 1, dy = 1;
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  // A host pointer position from before the reset is reported after it.
  d.move_to(10, 20);
  d.reset(&buttons);
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, -150);
  EXPECT_EQ(dy, -80);
  MouseDriver none(false);
  EXPECT_EQ(none.reset(&buttons), 0);
  EXPECT_EQ(buttons, 0);
}

struct SeamlessCase {
  int to_x, to_y;
  int16_t dx, dy;  // the report that brings the driver there from (160, 100)
  int x, y;
};

TEST(MouseDriver, SeamlessMoveReportsTheClampedDifference) {
  const SeamlessCase cases[] = {
      {200, 150, 40, 50, 200, 150}, {0, 0, -160, -100, 0, 0},
      {639, 199, 479, 99, 639, 199}, {700, 250, 479, 99, 639, 199},
      {-5, -9, -160, -100, 0, 0},   {160, 100, 0, 0, 160, 100},
  };
  for (const SeamlessCase& c : cases) {
    MouseDriver d = driver_of_size(640, 200);
    d.move_to(c.to_x, c.to_y);
    int16_t dx, dy;
    d.motion(&dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.to_x << "," << c.to_y;
    EXPECT_EQ(dy, c.dy) << c.to_x << "," << c.to_y;
    EXPECT_EQ(d.x(), c.x);
    EXPECT_EQ(d.y(), c.y);
    d.motion(&dx, &dy);  // nothing new since
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
  }
}

TEST(MouseDriver, RelativeMotionAccumulatesRawMickeysAndClampsPosition) {
  MouseDriver d = driver_of_size(320, 200);
  d.move_relative(100, 10);
  d.move_relative(100, -200);
  EXPECT_EQ(d.x(), 319);
  EXPECT_EQ(d.y(), 0);
  int16_t dx, dy;
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 200);
  EXPECT_EQ(dy, -190);
  // Counters saturate instead of wrapping round.
  for (int i = 0; i < 10; ++i) d.move_relative(10000, -10000);
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 32767);
  EXPECT_EQ(dy, -32768);
}

TEST(MouseDriver, ClampingFollowsTheModeSize) {
  int w = 640, h = 480;
  MouseDriver d;
  d.set_screen_size_source([&] { return std::pair<int, int>{w, h}; });
  d.move_to(600, 400);
  d.motion(nullptr, nullptr);
  w = 320;
  h = 200;
  d.move_relative(0, 0);
  EXPECT_EQ(d.x(), 319);
  EXPECT_EQ(d.y(), 199);
}

class Int33Test : public MachineTest {};

TEST_F(Int33Test, PlatformCallsSeeButtonsAndMotion) {
  uint16_t buttons = 0;
  EXPECT_EQ(int33_reset(&buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  mouse_to(170, 90);
  mouse_down(true);
  int16_t dx, dy;
  int33_motion(&dx, &dy);
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, -10);
  EXPECT_EQ(int33_buttons(), 2);
  mouse_down();
  mouse_up(true);
  EXPECT_EQ(int33_buttons(), 1);
}

class NoMouseTest : public MachineTest {
  void configure(host::Options& o) override { o.no_mouse = true; }
};

TEST_F(NoMouseTest, NoDriverAnswersZero) {
  uint16_t buttons = 7;
  EXPECT_EQ(int33_reset(&buttons), 0);
  mouse_down();
  EXPECT_EQ(int33_buttons(), 0);
}

}  // namespace
