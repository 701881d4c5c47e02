// The window list: placement, system menus, stacking, destruction and the
// invariants that every operation keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "support/machine_fixture.h"

namespace {

class WindowListTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    set_video_mode(0x12);  // 640 x 480, 16 colours
    // Sets the title bar height to 18, one cell plus 2. The cascade tests switch to 8 for a step
    // of 10.
    char_height = 16;
    settings.desktop_colour = 3;
  }

  // The default position is explicit, so these windows leave the cascade alone; -1, -1 asks for a
  // cascade place instead. The two null arguments mean no icon file and no handler.
  Window* make(int16_t x = 10, int16_t y = 10, uint8_t max = 1, uint8_t min = 1) {
    return window_create(x, y, 200, 130, "Test", max, min, nullptr, nullptr);
  }

  // Returns a copy, bottom window first, which stays valid as a reference while later operations
  // change z_order.
  std::vector<uint16_t> order() const { return {z_order, z_order + window_count}; }

  // The invariants of the list: z_order is a permutation, the active window
  // is on top and visible, and -1 only when nothing is visible.
  void expect_invariants() {
    std::vector<bool> seen(window_count, false);
    for (uint16_t i = 0; i < window_count; ++i) {
      // The range check has to precede the use of the value as an index into seen. Distinct values
      // that are all below window_count make a permutation. A failed ASSERT leaves only this
      // helper, so the calling test carries on.
      ASSERT_LT(z_order[i], window_count);
      ASSERT_FALSE(seen[z_order[i]]) << "index twice in z_order";
      seen[z_order[i]] = true;
    }
    bool any_visible = false;
    for (uint16_t i = 0; i < window_count; ++i)
      any_visible |= !(window_list[i]->flags & WF_MINIMIZED);
    if (active_window >= 0) {
      EXPECT_EQ(z_order[window_count - 1], active_window);
      EXPECT_FALSE(window_list[active_window]->flags & WF_MINIMIZED);
    } else {
      EXPECT_FALSE(any_visible) << "no active window while one is visible";
    }
  }
};

TEST_F(WindowListTest, CascadePlacesTwoWindowsOneTitleBarApart) {
  // The step is the cell height plus 2, here 10, so the next place goes from 40 to 50 to 60.
  char_height = 8;
  Window* a = make(-1, -1);
  Window* b = make(-1, -1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->x, 40);
  EXPECT_EQ(a->y, 40);
  EXPECT_EQ(b->x, 50);
  EXPECT_EQ(b->y, 50);
  // A given position leaves the cascade alone.
  Window* c = make(300, 5);
  EXPECT_EQ(c->x, 300);
  EXPECT_EQ(cascade_x, 60);
  EXPECT_EQ(cascade_y, 60);
}

TEST_F(WindowListTest, CascadeWrapsOnceTheNextPlaceLeavesTooLittleRoom) {
  char_height = 8;  // step 10, screen 640 x 480
  // The two axes wrap independently. A width of 595 leaves 640 - 595 = 45, less than the next x of
  // 50, so x is 40 again while y still moves on to 50.
  struct Case {
    int16_t width, height, start_x, start_y;
    int16_t next_x, next_y;
  } cases[] = {
      // 640 - 590 = 50: the advance to 50 still fits, to 60 it does not.
      {590, 100, 40, 40, 50, 50},
      {595, 100, 40, 40, 40, 50},
      // 480 - (420 + 10) = 50: y 40 -> 50 fits, 50 -> 60 wraps to 0.
      {100, 420, 40, 50, 50, 0},
      // A window wider than the screen: the unsigned room is huge, no wrap.
      {700, 100, 40, 40, 50, 50},
  };
  for (const Case& c : cases) {
    window_list_init();
    // Set after window_list_init, so each case starts from its own cascade place whatever the
    // reset left there.
    cascade_x = c.start_x;
    cascade_y = c.start_y;
    Window* w = window_create(-1, -1, c.width, c.height, "W", NOT_MAXIMIZABLE, NOT_MINIMIZABLE,
                              nullptr, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->x, c.start_x);
    EXPECT_EQ(w->y, c.start_y);
    EXPECT_EQ(cascade_x, c.next_x) << c.width << "x" << c.height;
    EXPECT_EQ(cascade_y, c.next_y) << c.width << "x" << c.height;
  }
}

TEST_F(WindowListTest, SystemMenuEntriesFollowTheBoxes) {
  struct Case {
    uint8_t max, min;
    std::vector<std::string> entries;
  } cases[] = {
      {0, 0, {"Move window", "Close window"}},
      {0, 1, {"Move window", "Close window", "Minimize"}},
      {1, 0, {"Move window", "Close window", "(Un)maximize", "Resize"}},
      {1, 1, {"Move window", "Close window", "(Un)maximize", "Resize", "Minimize"}},
      // Only bit 0 of each flag counts.
      {2, 3, {"Move window", "Close window", "Minimize"}},
  };
  for (const Case& c : cases) {
    Window* w = make(10, 10, c.max, c.min);
    ASSERT_TRUE(w);
    // Builds strings from the menu's character pointers, so the comparison is of text and not of
    // addresses.
    std::vector<std::string> got(w->menu_items, w->menu_items + w->menu_count);
    EXPECT_EQ(got, c.entries);
    // Compares the whole flag byte, so no other flag may be set on a new window. For {2, 3} bit 0
    // is clear in the first value and set in the second, which leaves only WF_MINIMIZABLE.
    EXPECT_EQ(w->flags, ((c.max & 1) ? WF_MAXIMIZABLE : 0) | ((c.min & 1) ? WF_MINIMIZABLE : 0));
  }
}

TEST_F(WindowListTest, CreateStartsTheRecordInItsDefaultState) {
  Window* w = make();
  ASSERT_TRUE(w);
  EXPECT_STREQ(w->title, "Test");
  EXPECT_EQ(w->modeless, 1);
  EXPECT_EQ(w->focus_index, -1);
  EXPECT_EQ(w->widget_count, 0);
  EXPECT_EQ(w->icon, nullptr);
  // Creating a window also activates it, here as index 0.
  EXPECT_EQ(active_window, 0);
  EXPECT_EQ(window_count, 1);
}

TEST_F(WindowListTest, IconIsReadRawAndAMissingFileIsNoError) {
  std::string icon(100, '\0');
  // The bytes run upwards from 0x0A and so include 0x0D and, at i = 16, 0x1A. A text-mode read
  // could drop or translate line ends or stop at 0x1A; a raw read keeps all 100 bytes.
  for (int i = 0; i < 100; ++i) icon[i] = static_cast<char>(i == 7 ? 0x0D : 0x0A + i);
  write_file("ICONS/T.ICO", icon);
  Window* w = window_create(10, 10, 200, 130, "I", NOT_MAXIMIZABLE, NOT_MINIMIZABLE, "ICONS/T.ICO",
                            nullptr);
  ASSERT_TRUE(w && w->icon);
  EXPECT_EQ(std::memcmp(w->icon, icon.data(), 100), 0) << "bytes translated on reading";
  Window* none = window_create(10, 10, 200, 130, "N", NOT_MAXIMIZABLE, NOT_MINIMIZABLE,
                               "ICONS/NONE.ICO", nullptr);
  // The window is still created and merely has a null icon.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->icon, nullptr);
}

TEST_F(WindowListTest, ActivateMovesTheWindowToTheTopOnly) {
  make();
  make();
  make();
  EXPECT_EQ(order(), (std::vector<uint16_t>{0, 1, 2}));
  // Index 0 leaves the bottom and the others close up in their old order, giving 1, 2, 0.
  // Activating it again changes nothing, and -1 clears the active window without touching the
  // stack.
  window_activate(0, NO_REDRAW);
  EXPECT_EQ(order(), (std::vector<uint16_t>{1, 2, 0}));
  EXPECT_EQ(active_window, 0);
  window_activate(0, REDRAW);
  EXPECT_EQ(order(), (std::vector<uint16_t>{1, 2, 0}));
  window_activate(-1, NO_REDRAW);
  EXPECT_EQ(active_window, -1);
  EXPECT_EQ(order(), (std::vector<uint16_t>{1, 2, 0}));
}

TEST_F(WindowListTest, DestroyRenumbersListAndStack) {
  Window* a = make();
  Window* b = make();
  Window* c = make();
  window_activate(1, NO_REDRAW);
  window_activate(0, NO_REDRAW);  // stack 2, 1, 0 from the bottom
  // Removing index 0 from the stack 2, 1, 0 leaves 2, 1. Indexes above the removed one then drop
  // by one, giving 1, 0, so b is now index 0 and still on top.
  window_destroy(a);
  ASSERT_EQ(window_count, 2);
  EXPECT_EQ(window_list[0], b);
  EXPECT_EQ(window_list[1], c);
  EXPECT_EQ(order(), (std::vector<uint16_t>{1, 0}));
  EXPECT_EQ(active_window, 0);
  expect_invariants();
}

TEST_F(WindowListTest, DestroyPicksTheTopmostVisibleWindowOrNone) {
  Window* a = make();
  Window* b = make();
  Window* c = make();
  window_minimize(b);  // c stays active
  // Window b is minimised and has to be passed over, which leaves a as the topmost visible window.
  window_destroy(c);
  EXPECT_EQ(window_list[active_window], a);
  window_minimize(a);
  EXPECT_EQ(active_window, -1);
  // Takes a list index, unlike window_minimize, which takes the window. With c gone, index 1 is b.
  window_restore(1);
  window_destroy(b);
  EXPECT_EQ(active_window, -1) << "the only one left is minimised";
  expect_invariants();
}

TEST_F(WindowListTest, DestroyingTheLastWindowLeavesTheDesktop) {
  Window* w = make();
  const size_t before = live_blocks();
  window_destroy(w);
  EXPECT_EQ(window_count, 0);
  EXPECT_EQ(active_window, -1);
  // Only fewer blocks, not the count before creation, because the list arrays outlive the last
  // window.
  EXPECT_LT(live_blocks(), before);
  // The point 100, 100 was inside the window, so the desktop must have been repainted there.
  EXPECT_EQ(pixel(100, 100), settings.desktop_colour);
  // The arrays keep their blocks and grow again.
  EXPECT_NE(make(), nullptr);
  EXPECT_EQ(window_count, 1);
}

TEST_F(WindowListTest, DestroyFreesEverythingTheWindowOwns) {
  const size_t before = live_blocks();
  write_file("ICONS/T.ICO", std::string(100, 'x'));
  Window* keep = make();
  // Taken with one window already present, so the list arrays exist and the count after destroying
  // the second window can be compared exactly.
  const size_t with_one = live_blocks();
  Window* w = window_create(10, 10, 200, 130, "Owned", MAXIMIZABLE, MINIMIZABLE, "ICONS/T.ICO",
                            nullptr);
  ASSERT_TRUE(w);
  // The block comes from mem_alloc because window_destroy frees user_data along with the window.
  w->user_data = mem_alloc(8);
  window_destroy(w);
  EXPECT_EQ(live_blocks(), with_one);
  window_destroy(keep);
  // The list arrays keep their blocks when the last window goes.
  EXPECT_LE(live_blocks(), before + 2);
}

TEST_F(WindowListTest, MinimiseAndRestoreKeepTheStack) {
  make();
  Window* b = make();
  make();
  // Minimising the active window hands activation to the next visible one, b. Restoring index 2
  // makes that window visible and active again.
  window_minimize(window_list[2]);
  EXPECT_EQ(window_list[active_window], b);
  window_restore(2);
  EXPECT_EQ(active_window, 2);
  EXPECT_FALSE(window_list[2]->flags & WF_MINIMIZED);
  expect_invariants();
}

TEST_F(WindowListTest, MaximiseThenUnmaximiseGivesTheGeometryBack) {
  TitleArea area{};
  TitleArea* saved = title_area;
  // The title area is reached through a global pointer, aimed here at a local record so its
  // contents can be checked. The old pointer has to be put back before that record goes out of
  // scope.
  title_area = &area;
  Window* w = window_create(33, 44, 250, 140, "M", MAXIMIZABLE, MINIMIZABLE, nullptr, nullptr);
  ASSERT_TRUE(w);
  window_maximize(w);
  EXPECT_EQ(w->x, 0);
  EXPECT_EQ(w->y, 0);
  EXPECT_EQ(w->width, 640);
  // The result is 462 lines: the screen's height less one cell and 2.
  EXPECT_EQ(w->height, 480 - 16 - 2);
  EXPECT_EQ(area.left, 33) << "a maximised window keeps the old title area";
  window_unmaximize(w);
  EXPECT_EQ(w->x, 33);
  EXPECT_EQ(w->y, 44);
  EXPECT_EQ(w->width, 250);
  EXPECT_EQ(w->height, 140);
  EXPECT_FALSE(w->flags & WF_MAXIMIZED);
  EXPECT_EQ(area.left, 33);
  EXPECT_EQ(area.top, 44);
  EXPECT_EQ(area.right, 33 + 250);
  EXPECT_EQ(area.bottom, 44 + 18);
  title_area = saved;
}

TEST_F(WindowListTest, EveryFailedAllocationLeavesNothingBehind) {
  write_file("ICONS/T.ICO", std::string(100, 'x'));
  // Two windows are already listed, so a failure while the arrays grow has an order and a count
  // that it could damage.
  make();
  make();
  const std::vector<uint16_t> stack = order();
  // Allocations of window_create: record, icon, title, menu, list, z_order.
  for (unsigned n = 1; n <= 6; ++n) {
    const size_t before = live_blocks();
    // The key has to be queued before the call, because the message waits for an answer inside
    // window_create. Keys left over are drained after each round.
    press("ENTER");  // answers "Not enough memory."
    fail_allocation_after(n);
    Window* w = window_create(-1, -1, 200, 100, "Fails", MAXIMIZABLE, MINIMIZABLE, "ICONS/T.ICO",
                              nullptr);
    fail_allocation_after(0);
    EXPECT_EQ(w, nullptr) << "allocation " << n;
    EXPECT_EQ(window_count, 2) << "allocation " << n;
    EXPECT_EQ(order(), stack) << "allocation " << n;
    EXPECT_EQ(live_blocks(), before) << "allocation " << n;
    while (key_waiting()) read_key();
  }
  EXPECT_NE(make(), nullptr);
}

// Random sequences of the list operations keep the invariants.
TEST_F(WindowListTest, RandomOperationsKeepTheInvariants) {
  // A fixed seed gives the same sequence on each run, so a failing step can be reproduced.
  std::mt19937 random(1994);
  for (int step = 0; step < 400; ++step) {
    const int op = static_cast<int>(random() % 5);
    // An empty list always leads here, so the modulo operations below never divide by zero. With
    // 12 windows open, operation 0 does nothing.
    if (op == 0 || window_count == 0) {
      if (window_count < 12) make();
    } else if (op == 1 && active_window >= 0) {
      window_destroy(window_list[active_window]);
    } else if (op == 2 && active_window >= 0) {
      window_minimize(window_list[active_window]);
    } else if (op == 3) {
      window_restore(static_cast<int16_t>(random() % window_count));
    } else {
      const int16_t i = static_cast<int16_t>(random() % window_count);
      // Operations 1 and 2 also end up here when no window is active. Minimised windows are
      // skipped, since activating one would break the rule that the active window is visible.
      if (!(window_list[i]->flags & WF_MINIMIZED)) window_activate(i, REDRAW);
    }
    expect_invariants();
    // Stops at the first broken step and names it, as a failed check inside the helper does not
    // end this loop.
    if (HasFailure()) FAIL() << "after step " << step;
  }
}

}  // namespace
