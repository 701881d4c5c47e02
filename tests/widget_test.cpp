// Widget construction, hit zones, ownership under failing allocations, and
// the drawing rules of every kind in both cell heights.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/settings.h"
#include "core/window.h"
#include "gfx/draw.h"
#include "support/ui_fixture.h"
#include "ui/interact.h"
#include "ui/widget.h"

namespace {

// A zone's corners and widget index in a type with its own equality, so one EXPECT_EQ checks all
// five values. The corners are relative to the window, not to the screen.
struct ZoneRect {
  uint16_t x1, y1, x2, y2, widget;
  bool operator==(const ZoneRect&) const = default;
};

ZoneRect rect(const HitZone& z) { return {z.x1, z.y1, z.x2, z.y2, z.widget}; }

// Each test runs on a hand-made window with no handler or main loop. The parameter is the cell
// height, which moves the client area down, so expected positions are computed from it instead of
// written as constants.
class WidgetTest : public UiTest, public ::testing::WithParamInterface<int> {
 protected:
  // Height 16 goes with video mode 0x12 and height 8 with 0x13. The cell height is passed
  // separately from the mode.
  void SetUp() override {
    UiTest::SetUp();
    const bool vga = GetParam() == 16;
    start_shell(vga ? 0x12 : 0x13, static_cast<uint8_t>(GetParam()), false);
  }
  // The widgets go first, before the base fixture takes down what they were built on.
  void TearDown() override {
    free_all(window_);
    UiTest::TearDown();
  }
  // Leaves the window as a fresh Window{}, so no freed pointer remains for a later call. The
  // condition tests the index before decrementing it, which lets an unsigned counter end at 0 and
  // makes an empty window skip the loop.
  static void free_all(Window& w) {
    for (uint16_t i = w.widget_count; i-- > 0;) free_widget(w.widgets[i]);
    mem_free(w.widgets);
    mem_free(w.zones);
    w = Window{};
  }
  int ch() const { return char_height; }
  // Screen position of a widget's client coordinates.
  int sx(int x) const { return window_.x + x; }
  // Client rows begin below a strip of one cell plus 2 pixels. With the window at y 10, client y 5
  // is screen row 25 for cell height 8 and 33 for height 16.
  int sy(int y) const { return window_.y + ch() + 2 + y; }

  Window window_ = make_window(20, 10, 280, 150);
};

INSTANTIATE_TEST_SUITE_P(CellHeights, WidgetTest, ::testing::Values(8, 16),
                         [](const auto& cell) { return "cell" + std::to_string(cell.param); });

TEST_P(WidgetTest, ZonesCountOnlyNonLabelsAndFollowTheKindRules) {
  write_file("I.ICO", std::string(100, '\xFF'));
  // The offset from client to window rows, 10 or 18. Zones include it in y but have nothing added
  // in x.
  const uint16_t t = static_cast<uint16_t>(ch() + 2);
  ASSERT_TRUE(add_label(&window_, 0, 0, "Name", 9));
  ASSERT_TRUE(add_text_field(&window_, 5, 6, 100, 12, "abc", 20));
  ASSERT_TRUE(add_label(&window_, 0, 20, nullptr, 9));
  ASSERT_TRUE(add_button(&window_, 7, 30, 50, 10, "\x11OK", 9));
  ASSERT_TRUE(add_scroll_bar(&window_, 200, 0, BAR_VERTICAL, 62, 10, -1, nullptr));
  ASSERT_TRUE(add_scroll_bar(&window_, 10, 50, BAR_HORIZONTAL, 100, 10, -1, nullptr));
  ASSERT_TRUE(add_icon_button(&window_, 3, 4, "Go", "I.ICO"));
  ASSERT_TRUE(add_list(&window_, 1, 2, 30, 40, nullptr, 0));

  ASSERT_EQ(window_.widget_count, 8);
  ASSERT_EQ(window_.zone_count, 6);
  // The last number is the index in the widget array, where labels count too, so the first zone
  // belongs to widget 1. A bar is 26 pixels longer than its track: 62 gives 88, and 100 gives x
  // from 10 to 136. The icon button's zone is 68 by 39.
  const std::vector<ZoneRect> want = {
      {5, uint16_t(6 + t), 105, uint16_t(18 + t), 1},
      {7, uint16_t(30 + t), 57, uint16_t(40 + t), 3},
      {200, t, 212, uint16_t(t + 88), 4},
      {10, uint16_t(50 + t), 136, uint16_t(50 + t + 14), 5},
      {3, uint16_t(4 + t), 71, uint16_t(43 + t), 6},
      {1, uint16_t(2 + t), 31, uint16_t(42 + t), 7},
  };
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(rect(window_.zones[k]), want[k]) << "zone " << k;

  // Moving widgets and relaying out: only the horizontal bar's height
  // differs from the creation rule.
  window_.widgets[1]->x = 40;
  window_.widgets[5]->y = 60;
  // Zones 0 and 3 belong to the moved widgets 1 and 5, while zone 2 must come out unchanged. The
  // horizontal bar's zone is now 12 high, against 14 at creation.
  relayout_zones(&window_);
  EXPECT_EQ(rect(window_.zones[0]), (ZoneRect{40, uint16_t(6 + t), 140, uint16_t(18 + t), 1}));
  EXPECT_EQ(rect(window_.zones[3]), (ZoneRect{10, uint16_t(60 + t), 136, uint16_t(60 + t + 12), 5}));
  EXPECT_EQ(rect(window_.zones[2]), want[2]);
}

TEST_P(WidgetTest, StringsAreCopiedExceptListRowsWhichAreTakenOver) {
  char caption[] = "Run";
  Widget* b = add_button(&window_, 0, 0, 40, 10, caption, 9);
  ASSERT_TRUE(b);
  EXPECT_NE(b->text, caption);
  EXPECT_STREQ(b->text, "Run");

  // The strings must come from mem_strdup because the list takes them over. Only the pointer
  // array, a local here, is copied: the list has its own array holding the same string pointers,
  // and a null row stays null.
  char* rows[2] = {mem_strdup("one"), nullptr};
  Widget* l = add_list(&window_, 0, 0, 40, 40, rows, 2);
  ASSERT_TRUE(l);
  EXPECT_NE(l->items, rows);
  EXPECT_EQ(l->items[0], rows[0]);
  EXPECT_EQ(l->items[1], nullptr);
  EXPECT_EQ(l->flags, WG_SELECTABLE);
  EXPECT_EQ(l->selected, -1);
  EXPECT_EQ(l->reselected, -1);
}

TEST_P(WidgetTest, TextFieldBufferHoldsCapacityAndCutsWhatDoesNotFit) {
  Widget* f = add_text_field(&window_, 0, 0, 40, 10, "hello", 10);
  ASSERT_TRUE(f);
  EXPECT_STREQ(f->text, "hello");
  EXPECT_EQ(f->count, 10);
  EXPECT_EQ(f->selected, -1);

  // The capacity includes the terminating zero, so 4 leaves room for "abc".
  Widget* cut = add_text_field(&window_, 0, 0, 40, 10, "abcdef", 4);
  ASSERT_TRUE(cut);
  EXPECT_STREQ(cut->text, "abc");

  // With capacity 0 the field is still created, but without a buffer: its text is null, not an
  // empty string.
  Widget* none = add_text_field(&window_, 0, 0, 40, 10, "abc", 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text, nullptr);
}

// Every constructor under every failing allocation leaves the window as it
// was and leaks nothing; the first allocation that is not needed lets it
// succeed.
TEST_P(WidgetTest, OutOfMemoryLeavesTheWindowExactlyAsBefore) {
  write_file("I.ICO", std::string(100, '\x0F'));
  using Make = std::function<Widget*(Window*)>;
  const std::vector<std::pair<const char*, Make>> makers = {
      {"label", [](Window* w) { return add_label(w, 1, 2, "text", 9); }},
      {"button", [](Window* w) { return add_button(w, 1, 2, 30, 10, "OK", 9); }},
      {"text field", [](Window* w) { return add_text_field(w, 1, 2, 30, 10, "x", 8); }},
      {"scroll bar",
       [](Window* w) { return add_scroll_bar(w, 1, 2, BAR_VERTICAL, 50, 9, -1, nullptr); }},
      {"icon button", [](Window* w) { return add_icon_button(w, 1, 2, "Go", "I.ICO"); }},
  };
  // A window that already has widgets and zones, so growing is a realloc.
  ASSERT_TRUE(add_button(&window_, 0, 0, 10, 10, "A", 9));
  ASSERT_TRUE(add_label(&window_, 0, 0, "B", 9));

  // Makes allocation 1 fail, then 2, and so on until the constructor succeeds, comparing the
  // window with its earlier state after each failure. If a constructor needs three allocations, n
  // = 1 to 3 fail and n = 4 succeeds.
  auto check = [&](const char* name, const std::function<Widget*()>& make, bool* rows_kept) {
    for (unsigned n = 1;; ++n) {
      // This copies only the window's own fields. The first widget pointer and first zone are
      // saved by value below, because growing the arrays may move them and leave the copied array
      // pointers stale.
      const Window before = window_;
      Widget* const first_widget = window_.widgets[0];
      const HitZone first_zone = window_.zones[0];
      const size_t blocks = live_blocks();
      fail_allocation_after(n);
      Widget* made = make();
      // On success the nth allocation never came, so the failure is still armed. It has to be
      // switched off before other code allocates.
      fail_allocation_after(0);
      if (made) {
        // Success at n = 1 would mean that no failure was ever exercised.
        EXPECT_GT(n, 1u) << name;
        return;
      }
      SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(n));
      EXPECT_EQ(window_.widget_count, before.widget_count);
      EXPECT_EQ(window_.zone_count, before.zone_count);
      EXPECT_EQ(window_.widgets[0], first_widget);
      EXPECT_EQ(rect(window_.zones[0]), rect(first_zone));
      // A realloc may move a block; the number of live blocks stays.
      EXPECT_EQ(live_blocks(), blocks);
      // Records that at least one attempt failed, so the caller's check of its rows is not an
      // empty one.
      if (rows_kept) *rows_kept = true;
      // Ends the otherwise endless loop. The assertion returns from this lambda only, not from the
      // test.
      ASSERT_LT(n, 20u) << "never succeeded";
    }
  };
  for (const auto& [name, make] : makers)
    check(name, [&, &make = make] { return make(&window_); }, nullptr);

  // A failing list leaves its rows with the caller.
  char* rows[2] = {mem_strdup("a"), mem_strdup("b")};
  bool failed_once = false;
  // Every attempt passes the same two strings. A failed call that freed them would spoil the next
  // one; the final, successful call takes them over.
  check("list", [&] { return add_list(&window_, 0, 0, 30, 30, rows, 2); }, &failed_once);
  EXPECT_TRUE(failed_once);
  EXPECT_STREQ(rows[0], "a");  // still live and readable
  EXPECT_EQ(window_.widgets[window_.widget_count - 1]->items[1], rows[1]);
}

TEST_P(WidgetTest, IconButtonWithoutItsFileIsNotCreated) {
  const size_t blocks = live_blocks();
  EXPECT_EQ(add_icon_button(&window_, 0, 0, "Go", "MISSING.ICO"), nullptr);
  EXPECT_EQ(window_.widget_count, 0);
  EXPECT_EQ(window_.zone_count, 0);
  EXPECT_EQ(live_blocks(), blocks);
}

// --- Drawing -------------------------------------------------------------

TEST_P(WidgetTest, LabelAndButtonDrawTheirTextWithoutFillingTheButton) {
  // A known background makes it possible to tell pixels a widget painted from those it left alone.
  fill_screen(settings.window_colour);
  add_label(&window_, 4, 5, "AB", 9);
  add_button(&window_, 30, 40, 50, 12, "C", 8);
  draw_widget(&window_, 0);
  draw_widget(&window_, 1);
  // The test font marks each letter in a pixel row of its own, so one pixel at the right row shows
  // which letter was drawn.
  const int rA = glyph_row('A'), rB = glyph_row('B'), rC = glyph_row('C');
  EXPECT_EQ(pixel(sx(4), sy(5) + rA), 9);
  EXPECT_EQ(pixel(sx(4) + 7, sy(5) + rB), 9);
  // The second character stands 7 pixels on. The row for A must be blank there, which proves that
  // the letter is B.
  EXPECT_EQ(pixel(sx(4) + 7, sy(5) + rA), settings.window_colour);
  // Raised frame just outside the rectangle; the inside keeps the window.
  EXPECT_EQ(pixel(sx(30) - 1, sy(40) - 1), settings.frame_light_colour);
  EXPECT_EQ(pixel(sx(30) + 50, sy(40) + 12), settings.frame_dark_colour);
  EXPECT_EQ(pixel(sx(30) + 5, sy(40) + 5), settings.window_colour);
  EXPECT_EQ(pixel(sx(30) + 10, sy(40) + 1 + rC), 8);
}

TEST_P(WidgetTest, LabelIsCutAtTheWindowsRightEdge) {
  fill_screen(settings.window_colour);
  // Window right edge at 20 + 280 = 300; a label starting at 270 fits
  // characters while the pen + 8 stays left of it.
  add_label(&window_, 250, 0, "AAAAAAAAAA", 9);
  draw_widget(&window_, 0);
  const int y = sy(0) + glyph_row('A');
  int drawn = 0;
  // Adds 1 for each pen position, 7 pixels apart, where the mark of an A is lit.
  for (int i = 0; i < 10; ++i) drawn += pixel(sx(250) + 7 * i, y) == 9;
  EXPECT_EQ(drawn, 4);  // pens 270, 277, 284, 291 (+8 < 300); the next at 298 stops
}

TEST_P(WidgetTest, TextFieldFillShowsTheFocus) {
  add_text_field(&window_, 10, 10, 60, 14, "A", 8);
  add_text_field(&window_, 10, 40, 60, 14, "A", 8);
  // There are no labels here, so 1 is the second field by widget and by zone index alike.
  window_.focus_index = 1;
  draw_widget(&window_, 0);
  draw_widget(&window_, 1);
  EXPECT_EQ(pixel(sx(10) + 30, sy(10) + 7), settings.field_colour);
  EXPECT_EQ(pixel(sx(10) + 30, sy(40) + 7), settings.field_focus_colour);
  EXPECT_EQ(pixel(sx(10) - 1, sy(10) - 1), settings.frame_dark_colour);  // sunken
  EXPECT_EQ(pixel(sx(10) + 2, sy(10) + 2 + glyph_row('A')), settings.field_text_colour);
}

struct ListCase {
  const char* name;
  uint16_t top, value;
  int16_t selected;
  // For each of the five visible rows: the selection bar, the text.
  bool bar[5], text[5];
};

TEST_P(WidgetTest, ListDrawsVisibleRowsFromTopWithItsSelectionAndHorizontalScroll) {
  const ListCase cases[] = {
      {"three rows", 0, 0, -1, {0, 0, 0, 0, 0}, {1, 1, 1, 0, 0}},
      {"from top 2", 2, 0, -1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {"selected row", 0, 0, 1, {0, 1, 0, 0, 0}, {1, 1, 1, 0, 0}},
      {"selected above top", 1, 0, 0, {0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
      // Rows "A", "BB", "CCC" with value 2: only the third shows text.
      {"value hides short rows", 0, 2, 0, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}},
  };
  // The row pitch, 10 or 18 pixels. The list below is five and a half rows high, 55 or 99 pixels,
  // so that a partial sixth row exists to be checked.
  const int R = ch() + 2;
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    free_all(window_);
    window_ = make_window(20, 10, 280, 150);
    // New strings for each case, since the previous list took over the last ones and was freed
    // with them.
    char* rows[3] = {mem_strdup("A"), mem_strdup("BB"), mem_strdup("CCC")};
    Widget* l = add_list(&window_, 10, 10, 80, static_cast<uint16_t>(5 * R + R / 2), rows, 3);
    l->top = c.top;
    l->value = c.value;
    l->selected = c.selected;
    draw_widget(&window_, 0);
    for (int r = 0; r < 5; ++r) {
      const int y = sy(10) + r * R;
      // Column 60 lies well right of the longest text, "CCC", so only the selection bar can change
      // the colour there.
      const bool bar = pixel(sx(10) + 60, y) == settings.list_selected_colour;
      EXPECT_EQ(bar, c.bar[r]) << "row " << r;
      const int first = c.top + r;
      // Rows past the third have no text; the position of an A is probed there and must stay
      // unlit.
      const unsigned char letter = static_cast<unsigned char>(first < 3 ? 'A' + first : 'A');
      const uint8_t colour = c.bar[r] ? settings.list_selected_text_colour : settings.field_text_colour;
      // The probe is always at the first character's place. Each row repeats one letter, so "CCC"
      // scrolled by 2 still shows a C there, while "A" and "BB" have nothing left.
      const bool text = pixel(sx(10) + 2, y + 2 + glyph_row(letter)) == colour;
      EXPECT_EQ(text, c.text[r]) << "row " << r;
    }
    EXPECT_EQ(pixel(sx(10) + 60, sy(10) + 5 * R + 1), settings.field_colour);  // partial row stays empty
  }
}

TEST_P(WidgetTest, ScrollBarThumbAndTrack) {
  struct Case {
    uint8_t horizontal;
    uint16_t maximum, value;
    int thumb;  // offset of the thumb into the track, -1 none
  };
  // The 12-pixel thumb has 62 - 12 = 50 pixels of travel, shared out as value * 50 / maximum. 5 of
  // 10 gives 25, and 1 of 4 gives 12, rounded down. A maximum of 0 means no thumb.
  const Case cases[] = {{0, 10, 10, 50}, {0, 0, 0, -1}, {0, 10, 5, 25}, {1, 10, 10, 50}, {1, 4, 1, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "horizontal " << int(c.horizontal) << " max " << c.maximum
                                    << " value " << c.value);
    free_all(window_);
    window_ = make_window(20, 10, 280, 150);
    Widget* bar = add_scroll_bar(&window_, 100, 20, c.horizontal, 62, c.maximum, -1, nullptr);
    bar->value = c.value;
    fill_screen(0);
    draw_widget(&window_, 0);
    const int X = sx(100), Y = sy(20);
    // Along the axis: a is the coordinate on the bar, the thumb covers 12.
    auto at = [&](int along, int across) {
      // Swapping the axes lets the same checks serve both directions.
      return c.horizontal ? pixel(X + along, Y + across) : pixel(X + across, Y + along);
    };
    // The track starts 13 pixels in, after the first arrow box. At the maximum the thumb covers 63
    // to 74, ending on the track's last pixel.
    for (int along = 13; along < 13 + 62; ++along) {
      const bool in_thumb = c.thumb >= 0 && along >= 13 + c.thumb && along < 25 + c.thumb;
      EXPECT_EQ(at(along, 6), in_thumb ? settings.window_colour : settings.scroll_track_colour)
          << "at " << along;
    }
    EXPECT_EQ(at(-1, -1), settings.frame_light_colour);        // first arrow box
    // 14 + 62 + 12 is 88, the bar's full length, so this is the frame corner just outside its far
    // end.
    EXPECT_EQ(at(14 + 62 + 12, 12), settings.frame_dark_colour);  // second arrow box
  }
}

TEST_P(WidgetTest, IconButtonFramesItsIconAndUnknownKindsDrawNothing) {
  write_file("I.ICO", std::string(100, '\xFF'));
  add_icon_button(&window_, 10, 10, "", "I.ICO");
  Widget* odd = add_button(&window_, 100, 10, 40, 20, "A", 9);
  // Built as a button, so all its other fields are valid, then given a kind that the drawing code
  // does not know.
  odd->kind = 6;
  fill_screen(0);
  draw_widget(&window_, 0);
  draw_widget(&window_, 1);
  EXPECT_EQ(pixel(sx(10) - 1, sy(10) - 1), settings.frame_light_colour);
  EXPECT_EQ(pixel(sx(10) + 68, sy(10) + 39), settings.frame_dark_colour);
  // Every bit of the icon file is set. Column 39 is lit and column 40 is not, so the icon is 40
  // pixels wide.
  EXPECT_EQ(pixel(sx(10) + 39, sy(10) + 19), settings.text_colour);
  EXPECT_EQ(pixel(sx(10) + 40, sy(10) + 19), 0);
  // A button's raised frame would run along this row, one pixel above the rectangle.
  for (int x = sx(100) - 1; x <= sx(100) + 40; ++x) EXPECT_EQ(pixel(x, sy(10) - 1), 0);
}

}  // namespace
