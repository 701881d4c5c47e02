// The int 33h driver: reset, clamping to the mode, counters since the last
// read, and the seamless and captured ways of moving it.
#include <gtest/gtest.h>

#include <vector>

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
  // The mode set clamps at once, before any further host motion.
  d.screen_changed();
  EXPECT_EQ(d.x(), 319);
  EXPECT_EQ(d.y(), 199);
  // The clamp's shift is reported with the next host motion, so a reader
  // that adds reports to its old place (600, 400) arrives where the driver is.
  d.move_to(100, 50);
  int16_t dx, dy;
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 100 - 600);
  EXPECT_EQ(dy, 50 - 400);
  // Without host motion the shift alone is reported.
  w = 640;
  h = 480;
  d.screen_changed();
  d.move_to(600, 400);
  d.motion(nullptr, nullptr);
  w = 320;
  h = 200;
  d.screen_changed();
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 319 - 600);
  EXPECT_EQ(dy, 199 - 400);
}

TEST(MouseDriver, ResetBringsTheDriverBackToTheHostPointer) {
  MouseDriver d = driver_of_size(640, 480);
  d.move_to(300, 400);
  d.motion(nullptr, nullptr);
  uint16_t buttons;
  d.reset(&buttons);
  int16_t dx, dy;
  d.motion(&dx, &dy);  // the host pointer has not moved since
  EXPECT_EQ(dx, 140);
  EXPECT_EQ(dy, 300);
  // Captured motion forgets the seamless position.
  d.move_relative(5, 5);
  d.reset(&buttons);
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

// Press and release arriving together (one front-end pump) are two reads.
TEST(MouseDriver, ButtonChangesAreLatchedInOrder) {
  MouseDriver d = driver_of_size(640, 480);
  d.set_buttons(1);
  d.set_buttons(0);
  EXPECT_EQ(d.buttons(), 1);
  EXPECT_EQ(d.buttons(), 0);
  EXPECT_EQ(d.buttons(), 0);
  // A right click while the left is held, all in one go.
  d.set_buttons(1);
  d.set_buttons(3);
  d.set_buttons(1);
  EXPECT_EQ(d.button_bits(), 1);
  EXPECT_EQ(d.buttons(), 1);
  EXPECT_EQ(d.buttons(), 3);
  EXPECT_EQ(d.buttons(), 1);
  EXPECT_EQ(d.buttons(), 1);
  // A report of the state already held is no change.
  d.set_buttons(1);
  EXPECT_EQ(d.buttons(), 1);
  d.set_buttons(0);
  EXPECT_EQ(d.buttons(), 0);
}

TEST(MouseDriver, LatchIsBoundedAndAModeSetDropsUnreadChanges) {
  MouseDriver d = driver_of_size(640, 480);
  for (size_t i = 0; i < MouseDriver::kLatchLimit + 10; ++i) d.set_buttons(i % 2 ? 0 : 1);
  int reads = 0;
  uint16_t last = 9;
  for (; reads < 100; ++reads) {
    uint16_t b = d.buttons();
    if (reads > 0 && b == last && b == d.button_bits()) break;
    last = b;
  }
  EXPECT_LE(reads, static_cast<int>(MouseDriver::kLatchLimit) + 1);
  d.set_buttons(1);
  d.set_buttons(0);
  d.set_buttons(1);
  d.screen_changed();
  // Only the state the host holds now is left.
  EXPECT_EQ(d.buttons(), 1);
  EXPECT_EQ(d.buttons(), 1);
}

TEST(MouseDriver, PressAndReleaseCountsAndPositions) {
  MouseDriver d = driver_of_size(640, 480);
  d.move_to(10, 20);
  d.set_buttons(1);
  d.move_to(30, 40);
  d.set_buttons(0);
  d.set_buttons(2);
  d.move_to(700, 500);  // clamped to the screen
  d.set_buttons(3);
  uint16_t count = 0;
  int16_t x = 0, y = 0;
  d.press_info(0, &count, &x, &y);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  d.press_info(0, &count, &x, &y);  // cleared by the call, position kept
  EXPECT_EQ(count, 0);
  EXPECT_EQ(x, 639);
  d.release_info(0, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  d.press_info(1, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 30);
  d.release_info(1, &count, nullptr, nullptr);
  EXPECT_EQ(count, 0);
  d.press_info(7, &count, &x, &y);  // no such button
  EXPECT_EQ(count, 0);
}

TEST(MouseDriver, ListenerHearsMovesButtonsAndWheel) {
  MouseDriver d = driver_of_size(640, 400);
  std::vector<MouseDriver::Event> heard;
  d.set_listener([&](const MouseDriver::Event& e) { heard.push_back(e); });
  d.move_to(900, 17);
  d.set_buttons(2);
  d.wheel(-3);
  d.wheel(0);
  d.set_buttons(0);
  d.place(5, 5);  // mapped anew, not moved: not heard, but reported
  int16_t dx, dy;
  d.motion(&dx, &dy);
  EXPECT_EQ(dx, 5 - 160);  // from the reset place: no report was read since
  EXPECT_EQ(dy, 5 - 100);
  ASSERT_EQ(heard.size(), 4u);
  using K = MouseDriver::Event::Kind;
  EXPECT_EQ(heard[0].kind, K::kMove);
  EXPECT_EQ(heard[0].x, 639);
  EXPECT_EQ(heard[0].y, 17);
  EXPECT_EQ(heard[1].kind, K::kPress);
  EXPECT_EQ(heard[1].button, 1);
  EXPECT_EQ(heard[2].kind, K::kWheel);
  EXPECT_EQ(heard[2].wheel, -3);
  EXPECT_EQ(heard[3].kind, K::kRelease);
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
  EXPECT_EQ(int33_buttons(), 3);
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
