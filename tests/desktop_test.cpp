// The desktop on the screen: selecting a neighbour with the arrow keys,
// moving items with Alt+arrows, the item boxes a press hits, clicks that
// select and open, dragging a shortcut, and the pictures of the items and
// of the row of minimised windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"
#include "core/redraw.h"
#include "gfx/draw.h"
#include "support/desktop_fixture.h"

namespace {

class DesktopTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    ASSERT_TRUE(init_builtin_items());
  }
  // Shortcuts at these places, files S0.LNK, S1.LNK ... in DESKTOP.
  void shortcuts_at(const std::vector<std::pair<int, int>>& places) {
    for (size_t i = 0; i < places.size(); ++i)
      write_shortcut("S" + std::to_string(i) + ".LNK",
                     "S" + std::to_string(i) + ".EXE;S" + std::to_string(i) + ";" +
                         std::to_string(places[i].first) + ";" +
                         std::to_string(places[i].second) + ";0;");
    ASSERT_EQ(load_shortcuts(), 1);
    ASSERT_EQ(shortcut_count, places.size());
  }
  // Main-loop passes until the planned input has been played and seen.
  void run_passes() {
    for (int i = 0; i < 5000 && !input().done(); ++i) ASSERT_TRUE(main_loop_pass());
    ASSERT_TRUE(input().done());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(main_loop_pass());
  }
  // Pixels of `colour` in the picture of an item at (x, y) (labels may run
  // on under the next item, pictures do not).
  int pixels_of(int x, int y, uint8_t colour) {
    int n = 0;
    for (int r = 0; r < ICON_HEIGHT; ++r)
      for (int c = 0; c < ICON_WIDTH; ++c) n += pixel(x + c, y + r) == colour;
    return n;
  }
};

struct WalkCase {
  const char* name;
  std::vector<std::pair<int, int>> shortcuts;
  int16_t start;
  std::vector<uint8_t> keys;
  std::vector<int16_t> selected;  // after each key
};

TEST_F(DesktopTest, ArrowKeysSelectTheNearestItemInTheirDirection) {
  const WalkCase cases[] = {
      {"along the row", {}, 0, {SCAN_RIGHT, SCAN_RIGHT, SCAN_RIGHT, SCAN_RIGHT, SCAN_LEFT},
       {1, 2, 3, 3, 2}},
      {"nothing to the left, above or below", {}, 0, {SCAN_LEFT, SCAN_UP, SCAN_DOWN}, {0, 0, 0}},
      {"other keys change nothing", {}, 1, {SCAN_HOME, SCAN_ALT_RIGHT, SCAN_F1}, {1, 1, 1}},
      // The walk meets item 3 first (70 sideways) and item 2 replaces it
      // (nearer along, as near sideways).
      {"down to a shortcut, then right", {{80, 90}}, 0, {SCAN_DOWN, SCAN_RIGHT}, {4, 2}},
      {"up takes the best aligned", {{80, 90}}, 4, {SCAN_UP}, {1}},
      {"nearest along wins when alignment ties", {{20, 200}, {20, 120}}, 0,
       {SCAN_DOWN, SCAN_DOWN, SCAN_UP}, {5, 4, 5}},
      {"a nearer item that is worse aligned loses", {{300, 30}, {400, 20}}, 3, {SCAN_RIGHT}, {5}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    remove_file("DESKTOP");
    shortcuts_at(c.shortcuts);
    selected_item = c.start;
    for (size_t k = 0; k < c.keys.size(); ++k) {
      select_neighbour(c.keys[k]);
      EXPECT_EQ(selected_item, c.selected[k]) << "after key " << k;
    }
  }
}

TEST_F(DesktopTest, ArrowKeyWithoutMemoryChangesNothing) {
  fail_allocation_after(1);
  select_neighbour(SCAN_RIGHT);
  fail_allocation_after(0);
  EXPECT_EQ(selected_item, 0);
}

struct MoveCase {
  int16_t x, y;
  uint8_t key;
  int16_t want_x, want_y;
};

TEST_F(DesktopTest, AltArrowsMoveTheSelectedItemByTenWithinTheScreen) {
  // 640 x 480: Right stops below x 620, Down below y 460.
  const MoveCase cases[] = {
      {20, 15, SCAN_ALT_UP, 20, 5},       {20, 5, SCAN_ALT_UP, 20, 5},
      {20, 10, SCAN_ALT_UP, 20, 0},       {10, 20, SCAN_ALT_LEFT, 0, 20},
      {9, 20, SCAN_ALT_LEFT, 9, 20},      {615, 20, SCAN_ALT_RIGHT, 625, 20},
      {620, 20, SCAN_ALT_RIGHT, 620, 20}, {20, 459, SCAN_ALT_DOWN, 20, 469},
      {20, 460, SCAN_ALT_DOWN, 20, 460},
      // Negative places (after a drag): compared unsigned, so not moved.
      {-30, 20, SCAN_ALT_RIGHT, -30, 20}, {20, -5, SCAN_ALT_DOWN, 20, -5},
      {-30, 20, SCAN_ALT_LEFT, -30, 20},
      {20, 20, SCAN_RIGHT, 20, 20},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " key " << int(c.key));
    selected_item = 2;
    builtin_items[2].x = c.x;
    builtin_items[2].y = c.y;
    move_selected_item(c.key);
    EXPECT_EQ(builtin_items[2].x, c.want_x);
    EXPECT_EQ(builtin_items[2].y, c.want_y);
  }
}

TEST_F(DesktopTest, AMovedShortcutIsWrittenBackAtOnce) {
  shortcuts_at({{300, 150}, {20, 5}});
  selected_item = 4;
  move_selected_item(SCAN_ALT_RIGHT);
  EXPECT_EQ(read_file("DESKTOP/S0.LNK"), "S0.EXE;S0;310;150;0;");
  selected_item = 5;
  move_selected_item(SCAN_ALT_UP);  // cannot move: the file stays as it was
  EXPECT_EQ(read_file("DESKTOP/S1.LNK"), "S1.EXE;S1;20;5;0;");
  EXPECT_EQ(read_file("DESKTOP/S0.LNK"), "S0.EXE;S0;310;150;0;");
}

TEST_F(DesktopTest, APressHitsAnItemStrictlyInsideItsBox) {
  shortcuts_at({{80, 90}, {85, 95}});
  struct Case {
    int16_t px, py, want;
  };
  const Case cases[] = {
      {80, 20, -1},  {81, 21, 1},   {119, 54, 1}, {120, 21, -1}, {81, 55, -1},
      {20, 20, -1},  {21, 21, 0},   {250, 21, -1},
      // Overlapping shortcuts: the later one lies on top.
      {90, 100, 5},  {81, 91, 4},   {0, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(desktop_item_at(c.px, c.py), c.want) << c.px << "," << c.py;
}

TEST_F(DesktopTest, SelectedItemIsFramedAndDrawnInTheSelectedColour) {
  shortcuts_at({{300, 200}});
  selected_item = 1;
  redraw_desktop();
  const uint8_t light = settings.frame_light_colour, desktop = settings.desktop_colour;
  EXPECT_EQ(pixel(80 - 1, 20 + 10), light);
  EXPECT_EQ(pixel(80 + 40, 20 + 10), light);
  EXPECT_EQ(pixel(80 + 20, 20 + 35), light);
  EXPECT_GT(pixels_of(80, 20, settings.icon_selected_colour), 0);
  EXPECT_EQ(pixels_of(80, 20, settings.icon_label_colour), 0);
  for (int x : {20, 140, 200, 300}) {
    const int y = x == 300 ? 200 : 20;
    SCOPED_TRACE(x);
    EXPECT_EQ(pixel(x - 1, y + 10), desktop);
    EXPECT_GT(pixels_of(x, y, settings.icon_label_colour), 0);  // the default icon
    EXPECT_EQ(pixels_of(x, y, settings.icon_selected_colour), 0);
  }
  // Drawing the items again after the selection moved erases the old frame.
  selected_item = 4;
  draw_builtin_items();
  draw_shortcuts();
  EXPECT_EQ(pixel(80 - 1, 20 + 10), desktop);
  EXPECT_EQ(pixel(300 - 1, 200 + 10), light);
}

TEST_F(DesktopTest, MinimisedWindowsFillTheRowSlotBySlot) {
  for (int i = 0; i < 5; ++i)
    ASSERT_NE(window_create(-1, -1, 200, 120, "W", MAXIMIZABLE, MINIMIZABLE, nullptr, nullptr),
              nullptr);
  for (int i : {4, 2, 1}) window_minimize(window_list[i]);
  fill_screen(settings.desktop_colour);
  draw_minimised_row();
  const int row = 480 - 40;
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const int x = 5 + 70 * slot;
    const bool filled = slot < 3;
    EXPECT_EQ(pixel(x + 30, row - 1), filled ? settings.frame_light_colour : settings.desktop_colour);
    EXPECT_EQ(pixel(x + 30, row + 39), filled ? settings.frame_dark_colour : settings.desktop_colour);
    EXPECT_EQ(pixel(x + 68, row + 20), filled ? settings.frame_dark_colour : settings.desktop_colour);
  }
}

class DesktopMouseTest : public DesktopTest {
  bool with_mouse() const override { return true; }
};

TEST_F(DesktopMouseTest, FirstClickSelectsAndASecondOnTheSelectedItemOpensIt) {
  // The clock item at (200, 20).
  input().to(210, 30).down().up().settle(40);
  run_passes();
  EXPECT_EQ(selected_item, ITEM_CLOCK);
  EXPECT_EQ(window_count, 0);
  input().down().up().settle(40);
  run_passes();
  ASSERT_EQ(window_count, 1);
  EXPECT_TRUE(is_clock_window(window_list[0]));
  EXPECT_EQ(selected_item, ITEM_CLOCK);
}

TEST_F(DesktopTest, WithNoActiveWindowArrowsSelectAltArrowsMoveAndEnterOpens) {
  input().key("RIGHT", 3).key("ALT+DOWN").key("ENTER").settle(40);
  run_passes();
  EXPECT_EQ(selected_item, ITEM_CLOCK);
  EXPECT_EQ(builtin_items[ITEM_CLOCK].y, 30);
  ASSERT_EQ(window_count, 1);
  EXPECT_TRUE(is_clock_window(window_list[0]));
}

TEST_F(DesktopMouseTest, ClickingBesideTheItemsDoesNothing) {
  input().to(20, 30).down().up().to(400, 300).down().up().settle(40);
  run_passes();
  EXPECT_EQ(selected_item, 0);
  EXPECT_EQ(window_count, 0);
}

TEST_F(DesktopMouseTest, DraggingAShortcutMovesItAndRewritesItsFile) {
  shortcuts_at({{80, 90}});
  input().to(90, 100).down().by(10, 0).by(20, 5).up().settle(40);
  run_passes();
  EXPECT_EQ(shortcut_items[0].x, 110);
  EXPECT_EQ(shortcut_items[0].y, 95);
  EXPECT_EQ(read_file("DESKTOP/S0.LNK"), "S0.EXE;S0;110;95;0;");
  EXPECT_EQ(selected_item, 0);  // a drag does not select
  // Drawn at the new place.
  EXPECT_GT(pixels_of(110, 95, settings.icon_label_colour), 0);
}

TEST_F(DesktopMouseTest, DraggingABuiltinItemMovesItForThisRunOnly) {
  input().to(30, 30).down().by(-40, 0).up().settle(40);
  run_passes();
  EXPECT_EQ(builtin_items[0].x, -10);  // off the left edge is allowed
  EXPECT_FALSE(file_exists("DESKTOP"));
}

}  // namespace
