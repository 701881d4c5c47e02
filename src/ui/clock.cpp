// The clock window: one label with the date-time text, repainted whenever
// the seconds value of the time of day has changed since it was last shown.
// The main loop calls every visible window's handler on every pass, so every
// clock, active or not, follows the time within a pass.
#include "ui/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

TimeOfDay time_of_day;
CalendarDate calendar_date;

const char* const kDayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

enum : int16_t { CLOCK_WIDTH = 150 };
// The clock's one widget: the label with the date and time.
enum : uint16_t { CLOCK_TEXT_WIDGET = 0 };
// A value no second has, so that the first handler call repaints.
enum : uint16_t { NO_SECOND = 0xFFFF };

uint16_t& last_second(Window* w) { return *static_cast<uint16_t*>(w->user_data); }

// The label's text becomes a buffer of its own, large enough for any
// date-time text; false (label unchanged) when memory is short.
bool give_label_buffer(Widget* label) {
  char* buffer = static_cast<char*>(mem_alloc(DATE_TIME_SIZE));
  if (!buffer) return false;
  mem_free(label->text);
  label->text = buffer;
  format_date_time(buffer);
  return true;
}

// The desktop's arrow and Alt+arrow keys, as with no window active.
void desktop_key(uint8_t scan) {
  move_selected_item(scan);
  select_neighbour(scan);
  cursor_update(CURSOR_HIDE);
  redraw_all();
  cursor_update(CURSOR_SAVE);
}

}  // namespace

const TimeOfDay& get_time() {
  const DosTime t = dos_get_time();
  time_of_day = {t.hour, t.minute, t.second, t.hundredths};
  return time_of_day;
}

const CalendarDate& get_date() {
  const DosDate d = dos_get_date();
  calendar_date = {d.year, d.month, d.day, d.weekday};
  return calendar_date;
}

void format_date_time(char buffer[DATE_TIME_SIZE], const CalendarDate& date, const TimeOfDay& time) {
  // The table has seven names; DOS's answer is not validated, so a day of
  // the week past 6 must not index beyond it.
  const char* day = date.day_of_week < 7 ? kDayNames[date.day_of_week] : "???";
  // Values out of their ranges can make a longer text; it is cut to what
  // the label's buffer holds.
  char text[40];
  std::snprintf(text, sizeof text, "%s %u. %u. %u - %i:%.2i:%.2i", day, date.day, date.month,
                date.year, time.hour, time.minute, time.second);
  const size_t n = std::min<size_t>(std::strlen(text), DATE_TIME_SIZE - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

void format_date_time(char buffer[DATE_TIME_SIZE]) {
  const CalendarDate& date = get_date();
  const TimeOfDay& time = get_time();
  format_date_time(buffer, date, time);
}

Window* clock_open() {
  clock_window_handler = clock_handler;
  const int16_t height = static_cast<int16_t>(char_height + 2);
  const int16_t x = static_cast<int16_t>(screen_width - CLOCK_WIDTH);
  const int16_t y = static_cast<int16_t>(screen_height - (2 * char_height + 4));
  Window* w = window_create(x, y, CLOCK_WIDTH, height, "Clock", NOT_MAXIMIZABLE, MINIMIZABLE,
                            "ICONS/CLOCK.ICO", clock_handler);
  if (!w) return nullptr;  // window_create has said why, once
  Widget* label = add_label(w, 5, 1, "", settings.text_colour);
  w->user_data = label ? mem_alloc(sizeof(uint16_t)) : nullptr;
  if (!w->user_data || !give_label_buffer(label)) {
    window_destroy(w);  // frees the label and the word with the window
    show_out_of_memory();
    return nullptr;
  }
  last_second(w) = NO_SECOND;
  return w;
}

int16_t clock_handler(Window* window, int16_t code, int16_t* key) {
  if (key) {
    if (*key == KEY_EXTENDED) {
      desktop_key(read_key());
      *key = KEY_NONE;
    } else if (*key == KEY_ENTER) {
      return EV_OPEN_ITEM;
    }
  }
  const TimeOfDay& t = get_time();
  if (t.second != last_second(window)) {
    last_second(window) = t.second;
    format_date_time(window->widgets[CLOCK_TEXT_WIDGET]->text);
    // Nothing clips the repaint: under another window it would paint over
    // that window's content. The text is kept current, so the next full
    // redraw shows the right time.
    if (!window_covered(window)) {
      const CursorCover cover = cursor_cover_window(window);
      draw_window(window, ACTIVE, DRAW_CLIENT_KEEP_CURSOR);
      cursor_uncover(cover);
    }
  }
  return static_cast<int16_t>(code + HANDLER_BIAS);
}
