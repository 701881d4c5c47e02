// Zone presses, list clicks, the scroll bar's regions and thumb drag, the
// text-field editor and the popup menu, driven by played mouse and key input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/settings.h"
#include "gfx/draw.h"
#include "gfx/mouse.h"
#include "support/ui_fixture.h"
#include "ui/interact.h"
#include "ui/widget.h"

namespace {

// Drives the shell's widgets with input queued in advance and then checks what they return, store
// and paint. A test adds widgets to one window, queues pointer moves, buttons and keys, and runs
// the blocking call inside modal, where the queue plays out. Whatever must be seen while the call
// is still open is checked in a step queued with then, at its place between the other steps. The
// order matters: input queued after a blocking call starts cannot reach it. The key editor is also
// tested alone, on a plain buffer without a window.
class InteractTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    start_shell(0x12, 16, with_mouse());
    window_ = make_window(20, 10, 400, 300);
  }
  void TearDown() override {
    // The test comes before the decrement, so an unsigned count of 0 ends the loop at once instead
    // of wrapping round.
    for (uint16_t i = window_.widget_count; i-- > 0;) free_widget(window_.widgets[i]);
    mem_free(window_.widgets);
    mem_free(window_.zones);
    UiTest::TearDown();
  }
  // SetUp asks this rather than the constructor, so a derived fixture's answer is already in force
  // when the shell starts.
  virtual bool with_mouse() const { return true; }

  // Plays the queued steps into the shell's pointer state.
  void settle() {
    while (!input().done()) mouse_poll();
    // The loop above stops as soon as the queue is empty; these extra polls run with nothing left
    // to play.
    for (int i = 0; i < 8; ++i) mouse_poll();
  }
  // Presses at a screen point, as the window manager would call zone_press.
  void press_at(int x, int y) {
    // The button stays down on return, so the caller queues the release. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    input().to(x, y);
    input().down();
    settle();
    ASSERT_EQ(mouse->x, x);
    ASSERT_EQ(mouse->y, y);
    ASSERT_TRUE(mouse->buttons & MOUSE_LEFT);
  }
  int sx(int x) const { return window_.x + x; }
  // Widget positions count from 18 pixels below the window's top edge: with the window at y 10,
  // widget y 15 is screen y 43.
  int sy(int y) const { return window_.y + 18 + y; }

  Window window_{};
};

// --- zone_press --------------------------------------------------------------

TEST_F(InteractTest, OverlappingZonesReportTheHigherIndex) {
  // A covers x 10 to 69 and B covers 40 to 99, so the press at x 50 lies in both. B was added
  // second and has index 1.
  add_button(&window_, 10, 10, 60, 20, "A", 9);
  add_button(&window_, 40, 10, 60, 20, "B", 9);
  press_at(sx(50), sy(15));
  input().up();
  int16_t k = 0;
  modal([&] { k = zone_press(&window_); });
  EXPECT_EQ(k, 1);
}

TEST_F(InteractTest, ButtonReleasedOutsideReportsNothingAndLooksRaisedAgain) {
  add_button(&window_, 10, 10, 60, 20, "A", 9);
  fill_screen(0);
  press_at(sx(30), sy(15));
  input().to(sx(200), sy(100));
  input().up();
  int16_t k = 0;
  modal([&] { k = zone_press(&window_); });
  EXPECT_EQ(k, ZONE_NONE);
  // The frame lies one pixel outside the button: its light corner is at 9, 9 and its dark one at
  // 10 + 60, 10 + 20. Light above and dark below is the raised look.
  EXPECT_EQ(pixel(sx(10) - 1, sy(10) - 1), settings.frame_light_colour);
  EXPECT_EQ(pixel(sx(70), sy(30)), settings.frame_dark_colour);
}

// The result is the zone under the release, not the one pressed: down on B, index 1, and up on A
// gives 0.
TEST_F(InteractTest, ReleaseOverALowerZoneReportsThatZone) {
  add_button(&window_, 10, 10, 60, 20, "A", 9);
  add_button(&window_, 100, 10, 60, 20, "B", 9);
  press_at(sx(120), sy(15));
  input().to(sx(30), sy(15));
  input().up();
  int16_t k = 0;
  modal([&] { k = zone_press(&window_); });
  EXPECT_EQ(k, 0);
}

// --- list_click ------------------------------------------------------------------

TEST_F(InteractTest, ListClickSelectsThenMarksReselection) {
  char* rows[10];
  for (int i = 0; i < 10; ++i) rows[i] = mem_strdup(std::to_string(i).c_str());
  const int R = 18;
  Widget* list = add_list(&window_, 10, 10, 100, 5 * R, rows, 10);
  list->top = 3;
  for (int round = 0; round < 2; ++round) {
    // The offset 2 * 18 + 4 = 40 falls in visible row 2, and with top at 3 that is item 5. The
    // first round only selects it; the second finds it already selected and sets reselected to 5
    // as well.
    press_at(sx(50), sy(10) + 2 * R + 4);  // third visible row
    input().up();
    int16_t k = -5;
    modal([&] { k = zone_press(&window_); });
    EXPECT_EQ(k, 0);
    EXPECT_EQ(list->selected, 5);
    EXPECT_EQ(list->reselected, round == 0 ? -1 : 5);
  }
}

// The list is 63 pixels high: three whole rows and 9 pixels of a fourth. A click at offset 58
// lands in row 3, which has no item, so selected keeps its -1 while the zone is still reported.
TEST_F(InteractTest, ListClickInPartialRowPastTheItemsSelectsNothing) {
  const int R = 18;
  char* rows[3] = {mem_strdup("a"), mem_strdup("b"), mem_strdup("c")};
  Widget* list = add_list(&window_, 10, 10, 100, 3 * R + 9, rows, 3);
  press_at(sx(50), sy(10) + 3 * R + 4);
  input().up();
  int16_t k = -5;
  modal([&] { k = zone_press(&window_); });
  EXPECT_EQ(k, 0);
  EXPECT_EQ(list->selected, -1);

  list->flags = 0;  // not selectable: the click is ignored but reported
  press_at(sx(50), sy(10) + 4);
  input().up();
  modal([&] { k = zone_press(&window_); });
  EXPECT_EQ(k, 0);
  EXPECT_EQ(list->selected, -1);
}

// --- scroll bars -------------------------------------------------------------------

TEST_F(InteractTest, ScrollBarRegionsAlongTheBar) {
  Widget bar{};
  bar.width = 62;  // zone 0..88
  bar.count = 10;
  bar.value = 5;  // thumb offset 25: thumb covers 13 + 25 .. 25 + 25
  struct Case {
    int16_t p;
    ScrollRegion want;
  };
  const Case cases[] = {
      {0, SCROLL_LESS_ARROW},  {11, SCROLL_LESS_ARROW}, {12, SCROLL_PAGE_LESS},
      {37, SCROLL_PAGE_LESS},  {38, SCROLL_THUMB},      {49, SCROLL_THUMB},
      {50, SCROLL_PAGE_MORE},  {75, SCROLL_PAGE_MORE},  {76, SCROLL_MORE_ARROW},
      {87, SCROLL_MORE_ARROW},
  };
  // Each boundary is probed from both sides: 11 and 12, 37 and 38, 49 and 50, 75 and 76. A range
  // therefore includes its first pixel and excludes its end.
  for (const Case& c : cases) EXPECT_EQ(scroll_bar_region(bar, 0, 88, c.p), c.want) << c.p;
  bar.count = 0;  // no thumb: all of the track pages on
  EXPECT_EQ(scroll_bar_region(bar, 0, 88, 12), SCROLL_PAGE_MORE);
  EXPECT_EQ(scroll_bar_region(bar, 0, 88, 80), SCROLL_MORE_ARROW);
}

struct BarClick {
  const char* name;
  uint8_t horizontal;
  uint16_t maximum, value;
  int along;  // pointer offset from the zone's start along the bar
  // Expected both in the widget's value and in the variable the bar reports to.
  uint16_t want;
};

// Steps and pages are clamped to 0 and the maximum: page up from 4 would give -5 and stops at 0,
// page down from 10 would give 19 and stops at 15.
TEST_F(InteractTest, ScrollBarClicksStepAndPageOncePerPress) {
  // Length 162 gives a page of 162 / 18 = 9.
  const BarClick cases[] = {
      {"up arrow", 0, 15, 4, 3, 3},
      {"up arrow at 0", 0, 15, 0, 3, 0},
      {"page up below a page", 0, 15, 4, 14, 0},
      {"page down to the maximum", 0, 15, 10, 150, 15},
      {"down arrow", 0, 15, 7, 183, 8},
      {"down arrow at the maximum", 0, 15, 15, 183, 15},
      {"maximum 0 pages to nothing", 0, 0, 0, 60, 0},
      {"maximum 0 down arrow", 0, 0, 0, 183, 0},
      {"left arrow", 1, 15, 4, 3, 3},
      {"right page", 1, 15, 1, 150, 10},
  };
  for (const BarClick& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects 999, so the check on out also proves that the bar writes its value when a
    // click leaves it unchanged.
    uint16_t out = 999;
    Widget* bar = add_scroll_bar(&window_, 100, 10, c.horizontal, 162, c.maximum, -1, &out);
    bar->value = c.value;
    const int X = sx(100), Y = sy(10);
    // The offset runs along the bar's own axis; the other coordinate is fixed 6 pixels into its
    // thickness.
    press_at(c.horizontal ? X + c.along : X + 6, c.horizontal ? Y + 6 : Y + c.along);
    input().up();
    int16_t k = -5;
    modal([&] { k = zone_press(&window_); });
    // The newest bar has the highest zone index; the bars of earlier cases stay in the window.
    EXPECT_EQ(k, window_.zone_count - 1);
    EXPECT_EQ(bar->value, c.want);
    EXPECT_EQ(out, c.want);
    bar->x = 1000;  // out of the way of the next case
    // Zones are computed from the widgets' positions, so moving the bar takes effect for presses
    // only after this.
    relayout_zones(&window_);
  }
}

// Movement counts from the last pointer position, even when that move was ignored. The jump of +20
// is refused, and so is the return to Y + 16, which is -19 from there. The following single pixels
// raise the value to 15 and the last two are refused. Going from Y + 33 to Y + 25 is then -8,
// which gives 15 - 8 = 7; measured from the press it would be 10.
TEST_F(InteractTest, ThumbDragFollowsOnePixelPerUnitAndIgnoresMovesOutOfRange) {
  uint16_t out = 999;
  Widget* bar = add_scroll_bar(&window_, 100, 10, BAR_VERTICAL, 162, 15, -1, &out);
  const int X = sx(100), Y = sy(10);
  press_at(X + 6, Y + 15);  // on the thumb at value 0
  input().to(X + 6, Y + 35);  // 20 pixels at once: beyond 15, ignored
  input().then([&](host::Machine&) { EXPECT_EQ(bar->value, 0); });
  for (int i = 1; i <= 18; ++i) input().to(X + 6, Y + 15 + i);  // one pixel at a time
  input().then([&](host::Machine&) { EXPECT_EQ(bar->value, 15); });
  input().to(X + 6, Y + 25);  // back up 8
  input().up();
  modal([&] { zone_press(&window_); });
  EXPECT_EQ(bar->value, 7);
  EXPECT_EQ(out, 7);
}

// --- the text-field editor ---------------------------------------------------

struct KeyCase {
  const char* name;
  const char* text;
  // The capacity includes the terminator, so "abc" fills a buffer of 4. The view is the index of
  // the first character shown.
  uint16_t capacity, caret, view;
  std::vector<std::pair<uint8_t, bool>> keys;  // (key, extended)
  const char* want_text;
  uint16_t want_caret, want_view;
};

// The extended flag tells scan codes from characters, as the two kinds of key may share a number.
// End moves the view only when the text is longer than ten characters: 25 characters give caret 25
// and view 25 - 10 = 15, while "abc" keeps view 0.
TEST(EditKeys, EachKeyChangesBufferCaretAndView) {
  const KeyCase cases[] = {
      {"insert in the middle", "ac", 10, 1, 0, {{'b', false}}, "abc", 2, 0},
      {"full buffer ignores keys", "abc", 4, 3, 0, {{'d', false}}, "abc", 3, 0},
      {"control codes are inserted", "", 4, 0, 0, {{1, false}}, "\x01", 1, 0},
      {"backspace at 0", "abc", 10, 0, 0, {{8, false}}, "abc", 0, 0},
      {"backspace", "abc", 10, 2, 0, {{8, false}}, "ac", 1, 0},
      {"del at the end", "abc", 10, 3, 0, {{SCAN_DEL, true}}, "abc", 3, 0},
      {"del", "abc", 10, 0, 0, {{SCAN_DEL, true}}, "bc", 0, 0},
      {"left and right stop at the ends", "ab", 10, 0, 0,
       {{SCAN_LEFT, true}, {SCAN_RIGHT, true}, {SCAN_RIGHT, true}, {SCAN_RIGHT, true}}, "ab", 2, 0},
      {"end on a long text", "abcdefghijklmnopqrstuvwxy", 30, 0, 0, {{SCAN_END, true}},
       "abcdefghijklmnopqrstuvwxy", 25, 15},
      {"end on a short text keeps the view", "abc", 30, 0, 0, {{SCAN_END, true}}, "abc", 3, 0},
      {"home", "abcdefghijklmnop", 30, 16, 6, {{SCAN_HOME, true}}, "abcdefghijklmnop", 0, 0},
      {"other extended keys", "ab", 10, 1, 0, {{SCAN_F1, true}}, "ab", 1, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[40] = {};
    std::strcpy(buffer, c.text);
    EditState s{buffer, c.capacity, static_cast<uint16_t>(std::strlen(buffer)), c.caret, c.view};
    // None of the keys in the table may end the editor, not even those that are ignored.
    for (auto [key, extended] : c.keys) EXPECT_EQ(edit_apply_key(s, key, extended), EDIT_CONTINUE);
    EXPECT_STREQ(buffer, c.want_text);
    EXPECT_EQ(s.length, std::strlen(c.want_text));
    EXPECT_EQ(s.caret, c.want_caret);
    EXPECT_EQ(s.view, c.want_view);
  }
}

// The three ending keys go through the same state one after another: each only returns its code,
// and the text stays as it was.
TEST(EditKeys, EscEnterAndTabEndTheEditor) {
  char buffer[8] = "ab";
  EditState s{buffer, 8, 2, 1, 0};
  EXPECT_EQ(edit_apply_key(s, KEY_ESC, false), EDIT_ESC);
  EXPECT_EQ(edit_apply_key(s, KEY_ENTER, false), EDIT_ENTER);
  EXPECT_EQ(edit_apply_key(s, KEY_TAB, false), EDIT_TAB);
  EXPECT_STREQ(buffer, "ab");
}

// The pointer is 17 pixels into the text, and 17 / 7 is glyph 2, the "c". The typed X comes out
// behind that glyph, at index 3. ESC ends the editor but does not take the X back.
TEST_F(InteractTest, EditorPutsTheCaretUnderThePointerAndEscKeepsTheText) {
  add_text_field(&window_, 10, 10, 200, 20, "abcdef", 81);
  // Glyphs advance 7 from X + 2: a pointer at X + 2 + 7 * 2 + 3 lies in "c".
  input().to(sx(10) + 2 + 14 + 3, sy(15));
  // The pointer has to be in place before the editor opens, as it decides where the caret starts.
  // The keys are queued afterwards because settle plays the queue until it is empty.
  settle();
  input().key("X");
  input().key("ESC");
  int16_t result = -5;
  modal([&] { result = edit_text_field(&window_, 0); });
  EXPECT_EQ(result, EDIT_ESC);
  EXPECT_STREQ(window_.widgets[0]->text, "abcXdef");
}

// 80 characters and the terminator fill the capacity of 81. The extra key is dropped, and the
// editor stays open for ENTER.
TEST_F(InteractTest, EditorRefusesTheKeyPastItsCapacity) {
  add_text_field(&window_, 10, 10, 300, 20, std::string(80, 'a').c_str(), 81);
  input().key("b");
  input().key("ENTER");
  int16_t result = -5;
  modal([&] { result = edit_text_field(&window_, 0); });
  EXPECT_EQ(result, EDIT_ENTER);
  EXPECT_EQ(std::string(window_.widgets[0]->text), std::string(80, 'a'));
}

TEST_F(InteractTest, EditorAfterEndShowsTheLastTenCharactersBeforeTheCaret) {
  // Characters 'A' + i: the one drawn first after End is 'P' (index 15).
  add_text_field(&window_, 10, 10, 200, 20, "ABCDEFGHIJKLMNOPQRSTUVWXY", 40);
  input().key("END");
  // Runs between END and TAB, while the editor is still open. The row taken from 'A' has to show
  // the background, which tells the scrolled view from one that still begins at the first
  // character.
  input().then([&](host::Machine&) {
    const int X = sx(10), Y = sy(10);
    EXPECT_EQ(pixel(X + 2, Y + 2 + glyph_row('P')), settings.field_text_colour);
    EXPECT_EQ(pixel(X + 2, Y + 2 + glyph_row('A')), settings.field_focus_colour);
    // The caret after ten characters of 7 pixels.
    EXPECT_EQ(pixel(X + 2 + 70 - 1, Y + 5), settings.field_text_colour);
  });
  input().key("TAB");
  int16_t result = -5;
  modal([&] { result = edit_text_field(&window_, 0); });
  EXPECT_EQ(result, EDIT_TAB);
  // Leaving repaints the field's normal look from its first character.
  EXPECT_EQ(pixel(sx(10) + 2, sy(10) + 2 + glyph_row('A')), settings.field_text_colour);
}

// Starts the same shell without a mouse, so the editor has no pointer to place its caret by.
class NoMouseInteractTest : public InteractTest {
  bool with_mouse() const override { return false; }
};

TEST_F(NoMouseInteractTest, EditorWithoutMouseStartsAtTheEnd) {
  add_text_field(&window_, 10, 10, 200, 20, "abc", 20);
  input().key("d");
  input().key("ENTER");
  int16_t result = -5;
  modal([&] { result = edit_text_field(&window_, 0); });
  EXPECT_EQ(result, EDIT_ENTER);
  EXPECT_STREQ(window_.widgets[0]->text, "abcd");
}

// A long text starts with the caret after its last character and the view
// on the last ten, as End leaves them.
TEST_F(NoMouseInteractTest, EditorWithoutMouseShowsTheEndOfALongText) {
  add_text_field(&window_, 10, 10, 200, 20, "ABCDEFGHIJKLMNOPQRSTUVWXY", 40);
  // Queued ahead of the keys, so it sees the field as the editor first paints it.
  input().then([&](host::Machine&) {
    const int X = sx(10), Y = sy(10);
    EXPECT_EQ(pixel(X + 2, Y + 2 + glyph_row('P')), settings.field_text_colour);
    EXPECT_EQ(pixel(X + 2 + 70 - 1, Y + 5), settings.field_text_colour);  // the caret
  });
  input().key("z");
  input().key("ENTER");
  modal([&] { edit_text_field(&window_, 0); });
  EXPECT_STREQ(window_.widgets[0]->text, "ABCDEFGHIJKLMNOPQRSTUVWXYz");
}

// --- the popup menu --------------------------------------------------------------

const char* const kFive[] = {"Move window", "Close window", "(Un)maximize", "Resize", "Minimize"};

class MenuTest : public InteractTest {
 protected:
  void SetUp() override {
    InteractTest::SetUp();
    // The cast only drops the array's const to suit the field's type. The entries are constant
    // objects and must not be written through it.
    window_.menu_items = const_cast<const char**>(kFive);
    window_.menu_count = 5;
  }
  void TearDown() override {
    // Takes the static array off the window before the base class clears up the rest.
    window_.menu_items = nullptr;
    InteractTest::TearDown();
  }
  int16_t run_menu() {
    // A value no test expects, so a menu that sets no result cannot pass.
    int16_t r = -99;
    modal([&] { r = popup_menu(&window_); });
    return r;
  }
  int my() const { return window_.y + 18; }
};

// The highlight starts on row 1. Four arrows reach row 5 and the fifth must neither leave the menu
// nor wrap to the top. Results count from 1.
TEST_F(MenuTest, DownArrowsStopAtTheLastEntry) {
  for (int i = 0; i < 5; ++i) input().key("DOWN");
  input().then([&](host::Machine&) {
    // The fifth row is highlighted.
    EXPECT_EQ(pixel(window_.x + 90, my() + 4 * 18 + 5), settings.menu_selected_colour);
    EXPECT_EQ(pixel(window_.x + 90, my() + 3 * 18 + 5), settings.menu_colour);
  });
  input().key("ENTER");
  EXPECT_EQ(run_menu(), 5);
}

// Two DOWN and one UP go from row 1 to 3 and back to 2; the letter and RIGHT change nothing and do
// not close the menu.
TEST_F(MenuTest, OnlyArrowsMoveAndEscCancels) {
  input().key("DOWN");
  input().key("DOWN");
  input().key("UP");
  input().key("x");
  input().key("RIGHT");
  input().key("ENTER");
  EXPECT_EQ(run_menu(), 2);
  input().key("ESC");
  EXPECT_EQ(run_menu(), MENU_CANCELLED);
}

// Offset 23 is in the second row and offset 41 in the third. The row of the release counts,
// whatever row was pressed.
TEST_F(MenuTest, MouseChoosesTheRowUnderTheRelease) {
  input().to(window_.x + 50, my() + 18 + 5);
  input().down();
  input().to(window_.x + 50, my() + 2 * 18 + 5);
  input().up();
  EXPECT_EQ(run_menu(), 3);
}

TEST_F(MenuTest, PressOrReleaseOutsideTheMenu) {
  input().to(window_.x + 50, my() + 5);
  input().down();
  input().to(window_.x + 150, my() + 5);
  input().up();
  EXPECT_EQ(run_menu(), MENU_OUTSIDE);

  // Only the press is queued, so a press outside must close the menu by itself. The release is
  // played afterwards, so that the next menu opens with the button up.
  input().to(window_.x + 200, my() + 200);
  input().down();
  EXPECT_EQ(run_menu(), MENU_OUTSIDE);
  input().up();
  settle();

  // The edges are outside: strict on all four sides.
  input().to(window_.x, my() + 5);
  input().down();
  input().up();
  EXPECT_EQ(run_menu(), MENU_OUTSIDE);
}

// The button is still held from the window's top strip when the menu opens. If its release over
// row 1 counted, the result would be 1; the menu stays open instead, and DOWN and ENTER choose row
// 2.
TEST_F(MenuTest, ThePressThatOpenedTheMenuIsNotAChoice) {
  input().to(window_.x + 5, window_.y + 5);
  input().down();
  settle();
  input().to(window_.x + 50, my() + 5);  // released over row 1
  input().up();
  input().key("DOWN");
  input().key("ENTER");
  EXPECT_EQ(run_menu(), 2);
}

}  // namespace
