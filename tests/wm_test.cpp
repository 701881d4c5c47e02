// Window interaction: press areas, activation, drags and resizes with their
// limits, box presses, the row of minimised windows, keyboard move and
// resize, tiling and cascading.
#include <gtest/gtest.h>

#include <vector>

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "core/wm.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "support/machine_fixture.h"
#include "support/scripted_input.h"
#include "ui/widget.h"

namespace {

// Fixture for the tests that need no pointer. It sets a known screen, font height and frame
// colours, because the expected coordinates below are worked out from them: a 640 x 480 screen,
// and a title bar of char_height + 2 = 18 rows that comes on top of a window's height.
class WmTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    set_video_mode(0x12);
    char_height = 16;
    settings.frame_light_colour = 15;
    // The dark frame colour differs from the light one and from the window, title and desktop
    // colours, so a single pixel tells a pressed box from a raised one.
    settings.frame_dark_colour = 4;
    settings.window_colour = 7;
    settings.title_active_colour = 1;
    settings.desktop_colour = 3;
  }
  Window* make(int16_t x, int16_t y, int16_t w = 200, int16_t h = 100, uint8_t max = 1,
               uint8_t min = 1, WindowHandler handler = nullptr) {
    return window_create(x, y, w, h, "W", max, min, nullptr, handler);
  }
};

// --- Decisions ---------------------------------------------------------------

TEST_F(WmTest, FramePressAreasInTheirOrder) {
  // The window and title area are plain locals, so the decision is tested without the window list
  // or any drawing. Boundaries follow from x + width = 300 and y + 18 + height = 178: the grip is
  // the 3 x 3 square centred on (300, 178), so it reaches one pixel past the frame. Column 282
  // lies between the two right-hand boxes and counts as title bar.
  TitleArea area{};
  Window w{};
  w.x = 100;
  w.y = 60;
  w.width = 200;
  w.height = 100;
  w.flags = WF_MAXIMIZABLE | WF_MINIMIZABLE;
  area = {100, 60, 300, 78};
  struct Case {
    int16_t px, py;
    EventCode expected;
  } cases[] = {
      // Resize grip: columns 299..301, rows 177..179.
      {299, 177, EV_RESIZE_GRIP}, {301, 179, EV_RESIZE_GRIP}, {302, 179, PRESS_ELSEWHERE},
      {299, 176, PRESS_ELSEWHERE}, {298, 177, PRESS_ELSEWHERE}, {300, 180, PRESS_ELSEWHERE},
      // Maximise box: 283..298 across, 61..76 down.
      {283, 61, EV_MAXIMIZE_BOX}, {298, 76, EV_MAXIMIZE_BOX}, {282, 61, PRESS_TITLE_BAR},
      {284, 60, PRESS_TITLE_BAR}, {284, 77, PRESS_TITLE_BAR}, {299, 70, PRESS_TITLE_BAR},
      // Minimise box: 266..281.
      {266, 61, EV_MINIMIZE_BOX}, {281, 76, EV_MINIMIZE_BOX}, {265, 61, PRESS_TITLE_BAR},
      {282, 61, PRESS_TITLE_BAR},
      // System-menu box: 101..116.
      {101, 61, EV_MENU_BOX}, {116, 76, EV_MENU_BOX}, {100, 61, PRESS_TITLE_BAR},
      {117, 61, PRESS_TITLE_BAR},
      // Title area is half-open; below it is the client area.
      {200, 77, PRESS_TITLE_BAR}, {200, 78, PRESS_ELSEWHERE}, {99, 65, PRESS_ELSEWHERE},
      {300, 65, PRESS_ELSEWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frame_press_area(w, c.px, c.py, &area), c.expected) << c.px << ", " << c.py;

  // Without the boxes their places are title bar (or nothing).
  w.flags = 0;
  EXPECT_EQ(frame_press_area(w, 284, 61, &area), PRESS_TITLE_BAR);
  EXPECT_EQ(frame_press_area(w, 266, 61, &area), PRESS_TITLE_BAR);
  EXPECT_EQ(frame_press_area(w, 299, 177, &area), PRESS_ELSEWHERE);
  EXPECT_EQ(frame_press_area(w, 101, 61, &area), EV_MENU_BOX) << "every window has the menu";
  // A maximised window has no drag area; without a mouse there is none.
  w.flags = WF_MAXIMIZED;
  // The point still lies inside the area passed in, so it is the flag alone that rules out a drag
  // here.
  EXPECT_EQ(frame_press_area(w, 200, 65, &area), PRESS_ELSEWHERE);
  w.flags = 0;
  EXPECT_EQ(frame_press_area(w, 200, 65, nullptr), PRESS_ELSEWHERE);
}

TEST_F(WmTest, MaximisedWindowKeepsItsGripInTheScreenCorner) {
  Window* w = make(100, 60);
  window_maximize(w);
  // The point is the last pixel of the 640 x 480 screen. The grip has to include it, or a
  // maximised window's grip would be out of the pointer's reach.
  EXPECT_EQ(frame_press_area(*w, 639, 479, title_area), EV_RESIZE_GRIP);
}

TEST_F(WmTest, InteriorIsStrictOnEverySide) {
  // The far sides compare with x + width = 300 and y + 18 + height = 178, which are already one
  // past the window. So the last column, 299, and last row, 177, count as interior, while the
  // first column, 100, and first row, 60, do not.
  Window w{};
  w.x = 100;
  w.y = 60;
  w.width = 200;
  w.height = 100;  // covers rows 60..177
  EXPECT_FALSE(window_contains(w, 100, 100)) << "left edge pixel";
  EXPECT_FALSE(window_contains(w, 150, 60)) << "top edge pixel";
  EXPECT_TRUE(window_contains(w, 101, 61));
  EXPECT_TRUE(window_contains(w, 299, 177));
  EXPECT_FALSE(window_contains(w, 300, 150));
  EXPECT_FALSE(window_contains(w, 150, 178));
}

TEST_F(WmTest, MinimisedSlotsCountOnlyMinimisedWindows) {
  make(10, 10);
  make(20, 20);
  make(30, 30);
  make(40, 40);
  // Setting the flags directly leaves windows 0, 2 and 3 minimised. Slots are 68 pixels wide and
  // start every 70 from column 5: slot 1 starts at 75 and slot 2 covers 145..212. Column 215 would
  // start a fourth slot, but with three minimised windows it gives -1. The row takes up the lowest
  // 39 lines of the screen.
  window_list[0]->flags |= WF_MINIMIZED;
  window_list[2]->flags |= WF_MINIMIZED;
  window_list[3]->flags |= WF_MINIMIZED;
  const int16_t row = 480 - 39;
  struct Case {
    int16_t px, py, slot;
  } cases[] = {
      {5, row, 0},    {72, row, 0},   {73, row, -1},   {74, row, -1}, {75, row, 1},
      {145, row, 2},  {212, row, 2},  {215, row, -1},  {4, row, -1},  {10, 480 - 40, -1},
      {10, 479, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(minimised_slot_at(c.px, c.py), c.slot) << c.px << ", " << c.py;
  EXPECT_EQ(minimised_window_of_slot(0), 0);
  EXPECT_EQ(minimised_window_of_slot(1), 2);
  EXPECT_EQ(minimised_window_of_slot(2), 3);
  EXPECT_EQ(minimised_window_of_slot(3), -1);
}

TEST_F(WmTest, TileGrids) {
  // Indexed by n - 1. Five windows take 2 columns by 3 rows, six take 3 by 2, and seven take 3 by
  // 3 with two cells left empty.
  const TileGrid expected[] = {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};
  for (uint16_t n = 1; n <= 7; ++n) {
    const TileGrid g = tile_grid(n);
    EXPECT_EQ(g.columns, expected[n - 1].columns) << "n = " << n;
    EXPECT_EQ(g.rows, expected[n - 1].rows) << "n = " << n;
  }
}

// --- Tiling and cascading -------------------------------------------------------

TEST_F(WmTest, TilingThreeWindowsOnACgaScreen) {
  // This mode is 640 x 200 and the 8-line font gives a title of 10 rows. Three windows share one
  // row: 640 / 3 = 213 wide, and 200 - 10 = 190 high, since a window's height leaves out its
  // title. The maximised window must lose that state to fit its cell.
  set_video_mode(6);
  char_height = 8;
  make(5, 5, 150, 150);
  make(7, 7, 150, 150);
  make(9, 9, 150, 150);
  window_maximize(window_list[1]);
  tile_windows();
  const int16_t xs[] = {0, 213, 426};
  for (int i = 0; i < 3; ++i) {
    const Window* w = window_list[i];
    EXPECT_EQ(w->x, xs[i]) << i;
    EXPECT_EQ(w->y, 0) << i;
    EXPECT_EQ(w->width, 213) << i;
    EXPECT_EQ(w->height, 190) << i;
    EXPECT_EQ(w->flags & (WF_MAXIMIZED | WF_MINIMIZED), 0) << i;
    EXPECT_TRUE(w->flags & WF_RESHAPED) << i;
  }
  EXPECT_EQ(active_window, 0) << "the first window ends on top";
}

TEST_F(WmTest, TilingWrapsRowsAndKeepsClocksAndSmallWindows) {
  int16_t (*stand_in)(Window*, int16_t, int16_t*) = [](Window*, int16_t c, int16_t*) {
    return static_cast<int16_t>(c + HANDLER_BIAS);
  };
  clock_window_handler = stand_in;
  Window* clock = make(490, 446, 150, 18, 0, 1, stand_in);
  for (int i = 0; i < 5; ++i) make(10, 10);
  Window* fixed = make(10, 10, 130, 100, 0, 0);  // not maximisable: keeps its size
  window_list[3]->flags |= WF_MINIMIZED;
  // 6 windows: 3 x 2, cells 213 x 240. Wrapping subtracts the screen width,
  // so the second row starts at 0, 852 - 640 and 1065 - 640.
  tile_windows();
  EXPECT_EQ(clock->x, 490);
  EXPECT_EQ(clock->y, 446);
  struct Where {
    int16_t x, y;
  } expected[] = {{0, 0}, {213, 0}, {426, 0}, {0, 240}, {212, 240}, {425, 240}};
  // The clock holds index 0, hence p + 1. The second row's 212 and 425 are one less than the 213
  // and 426 above them because three cells add up to 639, one short of the screen width.
  for (int p = 0; p < 6; ++p) {
    const Window* w = window_list[p + 1];
    EXPECT_EQ(w->x, expected[p].x) << p;
    EXPECT_EQ(w->y, expected[p].y) << p;
    EXPECT_FALSE(w->flags & WF_MINIMIZED) << p;
  }
  EXPECT_EQ(window_list[1]->width, 213);
  EXPECT_EQ(window_list[1]->height, 240 - 18);
  // The fixed window takes the sixth cell like the others, but only its position changes.
  EXPECT_EQ(fixed->width, 130);
  EXPECT_EQ(fixed->height, 100);
  EXPECT_EQ(active_window, 1);
}

TEST_F(WmTest, TilingFiveWindowsUsesThreeRows) {
  // The fifth window is alone in the third row, and its neighbouring cell stays empty.
  for (int i = 0; i < 5; ++i) make(10, 10);
  tile_windows();  // 2 x 3, cells 320 x 160
  struct Where {
    int16_t x, y;
  } expected[] = {{0, 0}, {320, 0}, {0, 160}, {320, 160}, {0, 320}};
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(window_list[p]->x, expected[p].x) << p;
    EXPECT_EQ(window_list[p]->y, expected[p].y) << p;
  }
  EXPECT_EQ(window_list[0]->height, 160 - 18);
}

TEST_F(WmTest, TilingRaisesTinyCellsTo120) {
  set_video_mode(6);
  char_height = 8;
  for (int i = 0; i < 7; ++i) make(10, 10);
  // A cell of 200 / 3 = 66 rows less the 10-row title would leave a height of 56, so the minimum
  // of 120 applies and the rows overlap. The width of 213 is above the minimum and stays.
  tile_windows();  // 3 x 3 on 640 x 200: cells 213 x 66
  EXPECT_EQ(window_list[0]->width, 213);
  EXPECT_EQ(window_list[0]->height, 120);
}

TEST_F(WmTest, CascadePositionsAndWrap) {
  int16_t (*stand_in)(Window*, int16_t, int16_t*) = [](Window*, int16_t c, int16_t*) {
    return static_cast<int16_t>(c + HANDLER_BIAS);
  };
  clock_window_handler = stand_in;
  Window* a = make(300, 300);
  Window* clock = make(490, 446, 150, 18, 0, 1, stand_in);
  Window* b = make(300, 300);
  window_maximize(b);
  // Positions start from (40, 0) and step by 18 before each placement, so the first window lands
  // on (58, 18). The clock sits between a and b in the list but uses up no step, which puts b at
  // (76, 36).
  cascade_windows();
  EXPECT_EQ(a->x, 58);
  EXPECT_EQ(a->y, 18);
  EXPECT_EQ(b->x, 76);
  EXPECT_EQ(b->y, 36);
  EXPECT_FALSE(b->flags & WF_MAXIMIZED);
  EXPECT_EQ(clock->x, 490);
  EXPECT_EQ(window_list[active_window], b) << "the last window ends on top";
  EXPECT_FALSE(a->flags & WF_RESHAPED) << "cascading changes no size";

  // x wraps to 0 once past screen_width - 200, y once past screen_height - 100.
  window_list_init();
  for (int i = 0; i < 30; ++i) make(10, 10);
  cascade_windows();
  // The limit is checked after a window is placed, so one window lands beyond it before the wrap.
  // For y, window 21 is at 22 x 18 = 396, past 380, and window 22 is back at 18. For x, window 22
  // is at 454 and window 23 at 18, so the two wrap one window apart.
  int16_t px = 40, py = 0;
  for (int i = 0; i < 30; ++i) {
    px = static_cast<int16_t>(px + 18);
    py = static_cast<int16_t>(py + 18);
    EXPECT_EQ(window_list[i]->x, px) << i;
    EXPECT_EQ(window_list[i]->y, py) << i;
    if (px > 440) px = 0;
    if (py > 380) py = 0;
  }
  EXPECT_EQ(window_list[22]->y, 18) << "y wrapped";
}

// --- Keyboard modes ----------------------------------------------------------------

TEST_F(WmTest, KeyboardMoveStepsOnePixelAndKeepsTheResultOnEsc) {
  // A local title area stands in for the shared one, as this fixture starts no mouse. The old
  // pointer must be put back before the local goes out of scope; the checks are all EXPECT, which
  // carry on after a failure, so the last line is reached.
  TitleArea area{};
  TitleArea* saved = title_area;
  title_area = &area;
  Window* w = make(100, 60);
  // All keys are queued before the modal loop starts, and the last must be one that ends it.
  // Across, 100 + 2 - 1 = 101; down, 60 + 1 - 3 = 58. The "x" and F1 keys are read and ignored,
  // which the empty keyboard at the end confirms.
  for (const char* k : {"RIGHT", "RIGHT", "DOWN", "x", "F1", "LEFT", "UP", "UP", "UP", "ESC"})
    press(k);
  keyboard_move(w);
  EXPECT_EQ(w->x, 101);
  EXPECT_EQ(w->y, 58);
  EXPECT_EQ(area.left, 101);
  EXPECT_EQ(area.top, 58);
  EXPECT_EQ(area.right, 301);
  EXPECT_TRUE(w->flags & WF_RESHAPED);
  EXPECT_FALSE(w->flags & WF_OUTLINED);
  EXPECT_FALSE(key_waiting());
  title_area = saved;
}

TEST_F(WmTest, KeyboardResizeStopsAt120) {
  TitleArea area{};
  TitleArea* saved = title_area;
  title_area = &area;
  Window* w = make(100, 60, 125, 122);
  // Five LEFTs bring 125 down to 120 and the sixth does nothing; two UPs bring 122 to 120 and the
  // other two do nothing. One step back up then gives 121 both ways. Without the limit the results
  // would be 120 and 119.
  for (int i = 0; i < 6; ++i) press("LEFT");  // the keyboard holds 15 keys
  for (int i = 0; i < 4; ++i) press("UP");
  press("RIGHT");
  press("DOWN");
  press("ENTER");
  keyboard_resize(w);
  EXPECT_EQ(w->width, 121);
  EXPECT_EQ(w->height, 121);
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(area.right, 100 + 121);
  title_area = saved;
}

// --- Mouse ---------------------------------------------------------------------------

class WmMouseTest : public WmTest {
 protected:
  // The base set-up goes first so the mouse starts on the chosen video mode. Title drags need the
  // title area, which is expected to exist once the mouse has been initialised. A failed ASSERT
  // here keeps the test body from running with a null input.
  void SetUp() override {
    WmTest::SetUp();
    ASSERT_NE(mouse_init(), nullptr);
    ASSERT_NE(title_area, nullptr);
    input = &ScriptedInput::install(machine());
  }
  // The button goes down at (x, y); the plan then plays inside the press.
  EventCode press_at(Window* active, int x, int y) {
    // Queue the plan, including the release, before calling this for a press that waits for the
    // button: window_mouse returns only when that wait is over. Pass a null window when none is
    // active.
    mouse_to(x, y);
    mouse_down();
    const EventCode code = window_mouse(active);
    return code;
  }
  ScriptedInput* input = nullptr;
};

TEST_F(WmMouseTest, TitleClickWithoutMotionMovesNothing) {
  Window* w = make(100, 60);
  // A click with no motion still runs as a drag of zero length, so it returns the same redraw code
  // as a real one and must clear the outline flag.
  input->up();
  EXPECT_EQ(press_at(w, 200, 65), EV_REDRAW_ACTIVE);
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->y, 60);
  EXPECT_FALSE(w->flags & WF_OUTLINED);
}

TEST_F(WmMouseTest, TitleDragMovesWindowAndTitleAreaByEveryMotion) {
  Window* w = make(100, 60);
  // The two motions add up to (30, 20), which takes the window from (100, 60) to (130, 80). The
  // title area must follow, or the next press would be judged against the old place.
  input->by(10, 5).by(20, 15).up();
  EXPECT_EQ(press_at(w, 200, 65), EV_REDRAW_ACTIVE);
  EXPECT_EQ(w->x, 130);
  EXPECT_EQ(w->y, 80);
  EXPECT_EQ(title_area->left, 130);
  EXPECT_EQ(title_area->top, 80);
  EXPECT_EQ(title_area->right, 330);
  EXPECT_FALSE(w->flags & WF_OUTLINED);
  EXPECT_TRUE(input->done());
}

TEST_F(WmMouseTest, GripResizeStopsAt120) {
  Window* w = make(100, 60, 200, 200);
  // The press is on the grip's centre, (300, 278). The width would become 200 - 150 = 50 and the
  // height 200 + 30 - 200 = 30, so both stop at 120 while the top left corner stays put.
  input->by(-150, 30).by(0, -200).up();
  EXPECT_EQ(press_at(w, 300, 60 + 16 + 200 + 2), EV_REDRAW_ACTIVE);
  EXPECT_EQ(w->width, 120);
  EXPECT_EQ(w->height, 120);
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(title_area->right, 220);
  EXPECT_TRUE(w->flags & WF_RESHAPED);
}

TEST_F(WmMouseTest, BoxPressCountsOnlyWhenReleasedOverTheBox) {
  Window* w = make(100, 60);
  // The pointer ends at (292, 67), still within the box's 283..298 by 61..76, so small motions do
  // not cancel a press. Only the code is returned: the window is not maximised, and the box is in
  // the same place for the next press.
  input->by(2, 2).up();
  EXPECT_EQ(press_at(w, 290, 65), EV_MAXIMIZE_BOX);
  EXPECT_EQ(pixel(300 - 16 - 1, 62), 4) << "the box is shown pressed";

  input->by(0, 40).up();  // slides off into the client area
  EXPECT_EQ(press_at(w, 290, 65), EV_NONE);
  EXPECT_EQ(pixel(300 - 16 - 1, 62), 15) << "the box is raised again";
  EXPECT_EQ(pixel(300 - 2, 62), 4);
  // A pass with the button up lets the shell see the release before the next press begins.
  mouse_up();
  window_mouse(w);

  input->up();
  EXPECT_EQ(press_at(w, 270, 65), EV_MINIMIZE_BOX);
}

TEST_F(WmMouseTest, PressOnAnotherWindowActivatesItUnlessTheActiveOneIsModal) {
  make(50, 50);
  Window* top = make(300, 200);
  EXPECT_EQ(press_at(top, 50, 100), EV_NONE) << "the edge pixel is outside";
  mouse_up();
  window_mouse(top);
  EXPECT_EQ(active_window, 1);
  // Activation leaves the list order alone: the pressed window is still index 0, and only
  // active_window changes.
  EXPECT_EQ(press_at(top, 60, 100), EV_ACTIVATED);
  EXPECT_EQ(active_window, 0);
  mouse_up();
  window_mouse(window_list[0]);

  window_activate(1, REDRAW);
  // Clearing modeless makes the active window modal, so the same press that activated window 0
  // above is now ignored.
  top->modeless = 0;
  EXPECT_EQ(press_at(top, 60, 100), EV_NONE);
  EXPECT_EQ(active_window, 1) << "a modal window let a press through";
}

TEST_F(WmMouseTest, PressInAZoneReachesTheHandlerAsItsNumber) {
  Window* w = make(100, 60);
  ASSERT_TRUE(add_label(w, 5, 5, "label", 0));
  ASSERT_TRUE(add_button(w, 10, 30, 80, 20, "OK", 0));
  input->up();
  // The point is (40, 40) within the client area, inside the button. The label is added first but
  // takes no zone number, so the button is zone 0 although it is the second widget.
  EXPECT_EQ(press_at(w, 140, 60 + 18 + 40), EV_ZONE + 0);
}

TEST_F(WmMouseTest, SlotPressRestoresOnlyWithoutMotion) {
  Window* w = make(100, 60);
  window_minimize(w);
  ASSERT_EQ(active_window, -1);
  // One pixel to the right is still well inside slot 0 (columns 5..72), so it is the motion itself
  // that cancels, unlike a box press, which depends on where the button is released.
  input->by(1, 0).up();
  EXPECT_EQ(press_at(nullptr, 20, 460), EV_NONE);
  EXPECT_TRUE(w->flags & WF_MINIMIZED) << "a small motion cancels the press";
  mouse_up();
  window_mouse(nullptr);

  input->up();
  // A successful restore also returns EV_NONE, so it shows only in the window's flag and in
  // active_window.
  EXPECT_EQ(press_at(nullptr, 20, 460), EV_NONE);
  EXPECT_FALSE(w->flags & WF_MINIMIZED);
  EXPECT_EQ(active_window, 0);
}

TEST_F(WmMouseTest, MaximisedWindowCannotBeDraggedByItsTitle) {
  Window* w = make(100, 60);
  window_maximize(w);
  input->by(30, 30).up();
  // Row 8 is within the title, yet the result is EV_NONE and not the redraw code that a drag
  // returns.
  EXPECT_EQ(press_at(w, 200, 8), EV_NONE);
  EXPECT_EQ(w->x, 0);
  EXPECT_EQ(w->y, 0);
}

TEST_F(WmMouseTest, WaitButtonReleaseFollowsThePointer) {
  input->by(5, 5).up();
  mouse_down();
  // Polling first brings the press into the shell's own mouse state before the wait begins. The
  // wait must keep that state current: the expected (165, 105) includes the motion made while the
  // button was held.
  mouse_poll();
  wait_button_release();
  EXPECT_FALSE(mouse->buttons & MOUSE_LEFT);
  EXPECT_EQ(mouse->x, 165);
  EXPECT_EQ(mouse->y, 105);
}

}  // namespace
