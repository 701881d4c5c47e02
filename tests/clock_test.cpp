// The clock: its text, its repaint once per change of the seconds value on
// the virtual clock, clocks in step, the keys it hands to the desktop, a
// clock that cannot be built, and the idle count that starts the
// screensaver.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "host/frontend.h"
#include "host/video/adapter.h"
#include "support/ui_fixture.h"
#include "ui/clock.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

struct TextCase {
  CalendarDate date;
  TimeOfDay time;
  const char* want;
};

TEST(DateTimeText, FormatsDayNamesLeadingZerosAndCutsOversizedValues) {
  const TextCase cases[] = {
      {{2005, 12, 31, 6}, {23, 59, 59, 0}, "sat 31. 12. 2005 - 23:59:59"},
      {{2006, 1, 1, 0}, {0, 0, 0, 0}, "sun 1. 1. 2006 - 0:00:00"},
      {{2003, 12, 21, 0}, {9, 5, 7, 99}, "sun 21. 12. 2003 - 9:05:07"},
      // DOS's answer is not validated: a day of the week past Saturday has no
      // name, and values out of range are cut to what the label holds.
      {{1994, 6, 15, 7}, {9, 30, 0, 0}, "??? 15. 6. 1994 - 9:30:00"},
      {{65535, 255, 255, 3}, {255, 255, 255, 0}, "wed 255. 255. 65535 - 255:25"},
  };
  for (const TextCase& c : cases) {
    char buffer[DATE_TIME_SIZE + 4];
    std::memset(buffer, '#', sizeof buffer);
    format_date_time(buffer, c.date, c.time);
    EXPECT_STREQ(buffer, c.want);
    EXPECT_LE(std::strlen(buffer), DATE_TIME_SIZE - 1u);
    for (size_t i = DATE_TIME_SIZE; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << c.want;
  }
}

class ClockTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    start_shell(0x12, 16, false);
    set_clock("2005-12-31 23:59:58");
  }
  void set_clock(const char* text) { clock().set(*host::Clock::parse(text)); }
  static const char* label(const Window* w) { return w->widgets[0]->text; }
  // Calls the handler as the main loop does for an inactive window.
  static void idle_call(Window* w) { clock_handler(w, -HANDLER_BIAS, nullptr); }
  static int16_t client_y(const Window* w) { return static_cast<int16_t>(w->y + char_height + 2); }
};

TEST_F(ClockTest, OpensInTheBottomRightCornerAndIsKnownByItsHandler) {
  Window* w = clock_open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(active_window, window_index(w));
  EXPECT_EQ(w->x, 640 - 150);
  EXPECT_EQ(w->y, 480 - (2 * 16 + 4));
  EXPECT_EQ(w->width, 150);
  EXPECT_EQ(w->height, 18);
  EXPECT_STREQ(w->title, "Clock");
  EXPECT_FALSE(w->flags & WF_MAXIMIZABLE);
  EXPECT_TRUE(is_clock_window(w));
  ASSERT_EQ(w->widget_count, 1u);
  EXPECT_EQ(w->widgets[0]->kind, WK_LABEL);
  EXPECT_EQ(w->widgets[0]->x, 5);
  EXPECT_EQ(w->widgets[0]->y, 1);
  EXPECT_STREQ(label(w), "sat 31. 12. 2005 - 23:59:58");
}

TEST_F(ClockTest, ShowsTheYearsTurnAndRepaintsOnlyWhenTheSecondChanges) {
  Window* w = clock_open();
  ASSERT_NE(w, nullptr);
  const int16_t x = static_cast<int16_t>(w->x + 2), y = client_y(w);
  idle_call(w);  // the first call always paints
  EXPECT_EQ(get_pixel(x, y), settings.window_colour);

  advance_clock(1);
  idle_call(w);
  EXPECT_STREQ(label(w), "sat 31. 12. 2005 - 23:59:59");
  put_pixel(x, y, 7);
  idle_call(w);  // the same second: nothing is painted
  EXPECT_EQ(get_pixel(x, y), 7);

  advance_clock(1);
  idle_call(w);
  EXPECT_STREQ(label(w), "sun 1. 1. 2006 - 0:00:00");
  EXPECT_EQ(get_pixel(x, y), settings.window_colour);
}

// A window above the clock keeps its pixels through the clock's ticks; the
// clock's text stays current for the repaint once it is uncovered.
TEST_F(ClockTest, ACoveredClockDoesNotPaintOverTheWindowAbove) {
  Window* w = clock_open();
  ASSERT_NE(w, nullptr);
  idle_call(w);
  Window* above = window_create(static_cast<int16_t>(w->x - 40), static_cast<int16_t>(w->y - 30),
                                100, 60, "Above", MAXIMIZABLE, MINIMIZABLE, nullptr, nullptr);
  ASSERT_NE(above, nullptr);
  ASSERT_TRUE(window_covered(w));
  EXPECT_FALSE(window_covered(above));
  const int16_t x = static_cast<int16_t>(w->x + 2), y = client_y(w);
  put_pixel(x, y, 7);  // the content of the window above
  advance_clock(1);
  idle_call(w);
  EXPECT_EQ(get_pixel(x, y), 7);
  EXPECT_STREQ(label(w), "sat 31. 12. 2005 - 23:59:59");
  // Minimised, it covers nothing; the next tick paints again.
  window_minimize(above);
  EXPECT_FALSE(window_covered(w));
  put_pixel(x, y, 7);
  advance_clock(1);
  idle_call(w);
  EXPECT_EQ(get_pixel(x, y), settings.window_colour);
}

// A pointer resting on the clock: each tick leaves the cursor drawn, and
// once the pointer moves on, the cell it leaves shows the new text, not the
// pixels from before the tick.
TEST_F(ClockTest, TicksUnderARestingCursorKeepItAndItsSaveUnderTrue) {
  write_file("normal.cur", std::string(12, '\xFF'));  // a solid 8 x 12 block
  ASSERT_NE(mouse_init(), nullptr);
  set_clock("2005-12-31 23:59:59");
  Window* w = clock_open();
  ASSERT_NE(w, nullptr);
  idle_call(w);
  // Over the label's second character, which the year's turn changes.
  const int cx = w->x + 5 + 7 - 2, cy = client_y(w);
  mouse_to(cx, cy);
  mouse_poll();
  cursor_update(CURSOR_DRAW);
  advance_clock(1);
  idle_call(w);
  EXPECT_STREQ(label(w), "sun 1. 1. 2006 - 0:00:00");
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(pixel(cx + c, cy + r), 0) << "cursor cell " << c << "," << r;
  mouse_to(100, 100);
  mouse_poll();
  cursor_update(CURSOR_DRAW);
  std::string left;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 8; ++c) left += char('a' + pixel(cx + c, cy + r));
  draw_window(w, ACTIVE, DRAW_CLIENT_KEEP_CURSOR);
  std::string repainted;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 8; ++c) repainted += char('a' + pixel(cx + c, cy + r));
  EXPECT_EQ(left, repainted);
}

TEST_F(ClockTest, TwoClocksChangeInTheSamePass) {
  Window* first = clock_open();
  Window* second = clock_open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  main_loop_pass();
  EXPECT_STREQ(label(first), label(second));
  advance_clock(2);
  main_loop_pass();
  EXPECT_STREQ(label(first), "sun 1. 1. 2006 - 0:00:00");
  EXPECT_STREQ(label(second), "sun 1. 1. 2006 - 0:00:00");
}

TEST_F(ClockTest, HandsArrowsAndEnterToTheDesktopAndLeavesOtherKeys) {
  ASSERT_TRUE(init_builtin_items());
  Window* w = clock_open();
  ASSERT_NE(w, nullptr);

  press("RIGHT");
  main_loop_pass();
  EXPECT_EQ(selected_item, 1);
  EXPECT_EQ(active_window, window_index(w));  // the clock stays active

  press("ALT+DOWN");
  main_loop_pass();
  EXPECT_EQ(builtin_items[1].y, 30);

  int16_t key = 'x';
  EXPECT_EQ(clock_handler(w, -HANDLER_BIAS, &key), EV_NONE);
  EXPECT_EQ(key, 'x');  // left for the main loop
  key = 13;
  EXPECT_EQ(clock_handler(w, -HANDLER_BIAS, &key), EV_OPEN_ITEM);

  press("LEFT");
  press("LEFT");
  main_loop_pass();
  main_loop_pass();
  press("RIGHT");
  press("RIGHT");
  press("RIGHT");
  main_loop_pass();
  main_loop_pass();
  main_loop_pass();
  ASSERT_EQ(selected_item, ITEM_CLOCK);
  press("ENTER");  // the Clock item opens a second clock
  main_loop_pass();
  EXPECT_EQ(window_count, 2u);
  EXPECT_TRUE(is_clock_window(window_list[active_window]));
  EXPECT_NE(window_list[active_window], w);
}

TEST_F(ClockTest, AClockThatCannotBeBuiltLeavesNothingBehind) {
  // The window, the label, the user word and the label's buffer, each in
  // turn; window_create's own allocations are among the first.
  // A first clock and a first box grow the window list and whatever else
  // lives for the run; what is counted is what one attempt leaves behind.
  Window* warm = clock_open();
  ASSERT_NE(warm, nullptr);
  window_destroy(warm);
  press("ENTER");
  show_out_of_memory();
  for (unsigned n = 1; n <= 12; ++n) {
    const size_t blocks = live_blocks();
    for (int i = 0; i < 3; ++i) press("ENTER");  // for the "Not enough memory." boxes
    fail_allocation_after(n);
    Window* w = clock_open();
    fail_allocation_after(0);
    if (w) {
      EXPECT_EQ(window_count, 1u) << n;
      window_destroy(w);
      keyboard().clear();
      EXPECT_EQ(live_blocks(), blocks) << n;
      break;
    }
    EXPECT_EQ(window_count, 0u) << n;
    EXPECT_EQ(live_blocks(), blocks) << "after failing allocation " << n;
    keyboard().clear();
  }
}

// The idle count with the main loop: with a limit of 10 the screensaver
// starts on the 11th change of the seconds value.
class IdleTest : public ClockTest {};

TEST_F(IdleTest, ScreensaverStartsOnTheEleventhChangeOfTheSeconds) {
  const std::string log = host_path("SAVER.LOG").string();
  write_file("SCRNSVRS/SAVER", "#!/bin/sh\necho ran >> '" + log + "'\n");
  std::filesystem::permissions(host_path("SCRNSVRS/SAVER"), std::filesystem::perms::owner_all);
  settings.idle_limit = 10;
  std::strcpy(settings.saver_name, "SAVER.EXE");
  main_loop_init();
  idle_last_second = dos_get_time().second;
  for (int change = 1; change <= 10; ++change) {
    advance_clock(1);
    main_loop_pass();
    main_loop_pass();  // a pass without a change counts nothing
  }
  EXPECT_FALSE(file_exists("SAVER.LOG"));
  EXPECT_EQ(idle_seconds, 10);
  advance_clock(1);
  main_loop_pass();
  EXPECT_EQ(read_file("SAVER.LOG"), "ran\n");
  EXPECT_EQ(idle_seconds, 0);
  EXPECT_EQ(video_mode, 0x12);  // the shell's screen is back
}

// Pumps the machine and, once the screensaver's stars show on the text
// screen, presses Shift alone (which a terminal never passes on).
class ShiftWhenStarsShow final : public host::Frontend {
 public:
  bool pump(host::Machine& m) override {
    if (++polls_ > 400000) throw std::runtime_error("the screensaver did not end");
    if (m.adapter().mode() != 3) return false;
    bool stars = false;
    for (int r = 0; r < host::Adapter::kTextRows && !stars; ++r)
      stars = m.adapter().text_line(r).find_first_not_of(' ') != std::string::npos;
    if (stars) m.keyboard().note_press();
    return stars;
  }
  void present(host::Adapter&) override {}
  void wait(int) override {}

 private:
  long polls_ = 0;
};

TEST_F(IdleTest, ScreensaverEndsOnShiftAloneAndTheShellRepaints) {
  const std::filesystem::path stars =
      std::filesystem::path(ORVANDEL_RUNTIME_DIR) / "SCRNSVRS" / "STARS.EXE";
  ASSERT_TRUE(std::filesystem::exists(stars)) << stars;
  std::filesystem::create_directories(host_path("SCRNSVRS"));
  std::filesystem::copy_file(stars, host_path("SCRNSVRS/STARS.EXE"));
  std::strcpy(settings.saver_name, "STARS.EXE");
  machine().set_frontend(std::make_unique<ShiftWhenStarsShow>());
  start_screensaver();
  EXPECT_EQ(video_mode, 0x12);
  EXPECT_EQ(get_pixel(320, 240), settings.desktop_colour);
}

}  // namespace
