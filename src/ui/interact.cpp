// Widget behaviour: the press on a hit zone, the scroll bar's five regions,
// the modal text-field editor and the modal popup menu.
//
// Everything that draws here hides the mouse cursor first and takes a fresh
// save-under afterwards, so a later restore never paints stale pixels over
// what was just drawn.
#include "ui/interact.h"

#include <cstring>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "core/wm.h"
#include "gfx/draw.h"
#include "gfx/mouse.h"
#include "gfx/text.h"

namespace {

// Runs the mouse and keyboard interaction with a window's widgets and its menu. A press enters
// through zone_press, which finds the zone under the pointer and runs the button, list or scroll
// bar loop for it; a text field is left to the caller, who starts edit_text_field. That editor and
// popup_menu keep control in loops of their own until a key or a press ends them. The loops share
// the global mouse state and change widgets in place.
int16_t row_height() { return static_cast<int16_t>(char_height + 2); }

// Also false without a mouse, so a loop that runs while the button is held ends at once.
bool left_down() { return mouse && (mouse->buttons & MOUSE_LEFT); }

// One poll of the mouse; the cursor image follows the pointer when `follow`.
const MouseMotion* poll_pointer(bool follow) {
  const MouseMotion* motion = mouse_poll();
  if (motion && follow) cursor_update(CURSOR_DRAW);
  return motion;
}

// A zone's rectangle in screen coordinates.
struct ScreenRect {
  int16_t x1, y1, x2, y2;
};

ScreenRect zone_on_screen(const Window& window, const HitZone& zone) {
  return {static_cast<int16_t>(window.x + zone.x1), static_cast<int16_t>(window.y + zone.y1),
          static_cast<int16_t>(window.x + zone.x2), static_cast<int16_t>(window.y + zone.y2)};
}

// The right and bottom edges lie outside, so zones that touch never both hold the pointer: x1 = 10
// and x2 = 22 cover pixels 10 to 21. The caller must have checked that there is a mouse.
bool pointer_in(const ScreenRect& r) {
  return r.x1 <= mouse->x && mouse->x < r.x2 && r.y1 <= mouse->y && mouse->y < r.y2;
}

// The highest zone at or below `from` that holds the pointer, or -1.
int16_t zone_at_pointer(const Window& window, int16_t from) {
  // Counting down lets the later zone win where two overlap. A window without zones starts at -1
  // and skips the loop.
  for (int16_t k = from; k >= 0; --k)
    if (pointer_in(zone_on_screen(window, window.zones[k]))) return k;
  return ZONE_NONE;
}

// The pressed look of a button until the left button is released.
void press_button(const ScreenRect& r) {
  const int16_t w = static_cast<int16_t>(r.x2 - r.x1), h = static_cast<int16_t>(r.y2 - r.y1);
  cursor_update(CURSOR_HIDE);
  draw_frame(r.x1, r.y1, w, h, FRAME_SUNKEN);
  // The sunken frame must be in the save-under before the cursor is drawn over it, or moving the
  // cursor during the wait would bring back the raised look.
  cursor_update(CURSOR_SAVE);
  cursor_update(CURSOR_DRAW);
  do poll_pointer(true);
  while (left_down());
  cursor_update(CURSOR_HIDE);
  draw_frame(r.x1, r.y1, w, h, FRAME_RAISED);
  cursor_update(CURSOR_SAVE);
}

// Repaints a scroll bar and what hangs on it after its value changed.
void scroll_bar_changed(Window* window, uint16_t bar_index) {
  Widget& bar = *window->widgets[bar_index];
  cursor_update(CURSOR_HIDE);
  draw_widget(window, bar_index);
  // The value goes out before the linked widget is drawn, so a widget that draws from that
  // variable shows the new position.
  if (bar.value_out) *bar.value_out = bar.value;
  const int16_t linked = linked_widget(bar);
  if (linked != -1) draw_widget(window, static_cast<uint16_t>(linked));
  cursor_update(CURSOR_SAVE);
}

// The 12 pixels are the same that scroll_bar_region and scroll_bar_click reserve at each end of
// the bar; they have to change together.
void draw_arrow_box(int16_t x, int16_t y, uint8_t style) {
  cursor_update(CURSOR_HIDE);
  draw_frame(x, y, 12, 12, style);
  cursor_update(CURSOR_SAVE);
}

// Follows the thumb: one pixel along the bar is one unit of value; a move
// that would leave 0..maximum is ignored rather than clamped.
void drag_thumb(Window* window, uint16_t bar_index) {
  Widget& bar = *window->widgets[bar_index];
  const bool horizontal = bar.flags & WG_HORIZONTAL;
  while (left_down()) {
    const MouseMotion* motion = poll_pointer(true);
    if (!motion) continue;
    // Signed 32-bit arithmetic lets the range test see a result below zero. With a maximum of 100,
    // value 98 and a motion of 5 give 103, so the value stays 98.
    const int32_t moved = bar.value + (horizontal ? motion->dx : motion->dy);
    if (moved >= 0 && moved <= bar.count) bar.value = static_cast<uint16_t>(moved);
    scroll_bar_changed(window, bar_index);
    // The repaint hid the cursor and ended with a save, so it is drawn again while the drag goes
    // on.
    cursor_update(CURSOR_DRAW);
  }
}

}  // namespace

// Scales the value to the bar's length less 12 pixels; width is the length in either direction and
// count is the highest value. Width 112, count 50 and value 25 give 100 * 25 / 50 = 50. The
// product is 32-bit so that it cannot overflow, and a count of 0 returns early to avoid dividing
// by it.
uint16_t scroll_thumb_offset(const Widget& bar) {
  if (bar.count == 0) return 0;
  const uint32_t span = static_cast<uint16_t>(bar.width - 12);
  return static_cast<uint16_t>(span * bar.value / bar.count);
}

// The number of whole text rows that fit the bar's length: with rows of 10 pixels, a bar of 105
// pages by 10.
uint16_t scroll_page(const Widget& bar) {
  return static_cast<uint16_t>(bar.width / static_cast<uint16_t>(row_height()));
}

// The tests run from start to end, so each needs only its upper bound. With start 0, end 112 and a
// thumb offset of 30, the near arrow is 0 to 11, page less 12 to 42, the thumb 43 to 54, page more
// 55 to 99, and the far arrow the rest. With a count of 0 the whole middle is page more, which
// then clamps the value to 0.
ScrollRegion scroll_bar_region(const Widget& bar, int16_t start, int16_t end, int16_t p) {
  const int32_t t = scroll_thumb_offset(bar);
  if (p < start + 12) return SCROLL_LESS_ARROW;
  if (bar.count != 0 && p < start + 13 + t) return SCROLL_PAGE_LESS;
  if (bar.count != 0 && p < start + 25 + t) return SCROLL_THUMB;
  if (p < end - 12) return SCROLL_PAGE_MORE;
  return SCROLL_MORE_ARROW;
}

void scroll_bar_click(Window* window, uint16_t zone) {
  const uint16_t bar_index = window->zones[zone].widget;
  Widget& bar = *window->widgets[bar_index];
  const ScreenRect r = zone_on_screen(*window, window->zones[zone]);
  const bool horizontal = bar.flags & WG_HORIZONTAL;
  const int16_t start = horizontal ? r.x1 : r.y1;
  const int16_t end = horizontal ? r.x2 : r.y2;
  // Taken once, before the waits below poll the mouse again, so the region depends on where the
  // press began.
  const int16_t p = horizontal ? mouse->x : mouse->y;
  const uint16_t page = scroll_page(bar);
  // The far arrow box sits at the end of the zone along the bar's axis.
  const int16_t far_x = horizontal ? static_cast<int16_t>(r.x2 - 12) : r.x1;
  const int16_t far_y = horizontal ? r.y1 : static_cast<int16_t>(r.y2 - 12);

  switch (scroll_bar_region(bar, start, end, p)) {
    case SCROLL_LESS_ARROW:
      draw_arrow_box(r.x1, r.y1, FRAME_SUNKEN);
      // One step for each press, with no repeat while the button is held; the new value is painted
      // after the release, at the end of the function.
      if (bar.value != 0) --bar.value;
      wait_button_release();
      draw_arrow_box(r.x1, r.y1, FRAME_RAISED);
      break;
    case SCROLL_PAGE_LESS:
      wait_button_release();
      // Compared before subtracting because the value is unsigned: a page of 10 from value 4 gives
      // 0 instead of wrapping to 65530.
      bar.value = page > bar.value ? 0 : static_cast<uint16_t>(bar.value - page);
      break;
    case SCROLL_THUMB:
      drag_thumb(window, bar_index);
      break;
    case SCROLL_PAGE_MORE: {
      wait_button_release();
      // Added in 32 bits so that the sum cannot wrap before it is limited: 95 plus 10 with a
      // maximum of 100 gives 100.
      const uint32_t next = static_cast<uint32_t>(bar.value) + page;
      bar.value = static_cast<uint16_t>(next < bar.count ? next : bar.count);
      break;
    }
    case SCROLL_MORE_ARROW:
      draw_arrow_box(far_x, far_y, FRAME_SUNKEN);
      if (bar.count != 0 && bar.value < bar.count) ++bar.value;
      wait_button_release();
      draw_arrow_box(far_x, far_y, FRAME_RAISED);
      break;
  }
  // The arrow and page cases only change the value; this call paints it and brings value_out and
  // the linked widget up to date.
  scroll_bar_changed(window, bar_index);
}

void list_click(Window* window, uint16_t zone) {
  const uint16_t list_index = window->zones[zone].widget;
  Widget& list = *window->widgets[list_index];
  cursor_update(CURSOR_HIDE);
  if (list.flags & WG_SELECTABLE) {
    // Widget positions count from one row height below the window's top. With window y 50, rows of
    // 10 and list y 5, the list starts at 65, so a pointer at 88 gives offset 23, the third
    // visible row.
    const uint16_t offset =
        static_cast<uint16_t>(mouse->y - (window->y + row_height() + list.y));
    const uint32_t row = list.top + offset / static_cast<uint16_t>(row_height());
    if (row < list.count) {
      // A press on the row already selected is reported through reselected, so it can be told from
      // a new selection, and needs no repaint.
      if (static_cast<int32_t>(row) == list.selected) {
        list.reselected = static_cast<int16_t>(row);
      } else {
        list.selected = static_cast<int16_t>(row);
        draw_widget(window, list_index);
      }
    }
  }
  while (left_down()) poll_pointer(false);
  // The cursor stays hidden during the wait, since those polls do not draw it, so one save after
  // the release is enough.
  cursor_update(CURSOR_SAVE);
}

// Returns the zone in which the button was released after its behaviour ran. If the pointer has
// left the zone by then, the search goes on among the lower zones at the new place, so sliding off
// a button cancels it. A list or scroll bar keeps what the press changed even then.
int16_t zone_press(Window* window) {
  if (!mouse) return ZONE_NONE;
  int16_t k = zone_at_pointer(*window, static_cast<int16_t>(window->zone_count - 1));
  while (k != ZONE_NONE) {
    const HitZone& zone = window->zones[k];
    const uint16_t widget_index = zone.widget;
    // Only the low five bits of kind select the widget type.
    switch (window->widgets[widget_index]->kind & 0x1F) {
      case WK_BUTTON:
      case WK_ICON_BUTTON:
        press_button(zone_on_screen(*window, zone));
        break;
      case WK_LIST:
        list_click(window, static_cast<uint16_t>(k));
        break;
      case WK_SCROLL_BAR:
        scroll_bar_click(window, static_cast<uint16_t>(k));
        cursor_update(CURSOR_HIDE);
        draw_widget(window, widget_index);
        cursor_update(CURSOR_SAVE);
        break;
      default:
        break;  // text fields: the handler runs the editor
    }
    if (pointer_in(zone_on_screen(*window, window->zones[k]))) return k;
    // Continuing below k makes the index fall on each turn, so the loop must end.
    k = zone_at_pointer(*window, static_cast<int16_t>(k - 1));
  }
  return ZONE_NONE;
}

// --- Text-field editor -----------------------------------------------------

namespace {

// Moves the tail together with its terminator: removing index 1 of "abc" moves two bytes, the c
// and the zero. The index must be below length, which both callers check.
void remove_at(EditState& s, uint16_t at) {
  std::memmove(s.buffer + at, s.buffer + at + 1, s.length - at);
  --s.length;
}

// What the editor is drawing on.
struct FieldBox {
  int16_t x, y;
  uint16_t width, height;
};

// The field with the caret after `caret_x`; text from the caret on to the
// field's right edge.
void draw_caret_and_rest(const FieldBox& f, const EditState& s, int16_t caret_x) {
  // The caret stands one pixel left of the text that follows it, so the two do not overlap.
  draw_line(static_cast<int16_t>(caret_x - 1), static_cast<int16_t>(f.y + 1),
            static_cast<int16_t>(caret_x - 1), static_cast<int16_t>(f.y + char_height),
            settings.field_text_colour);
  draw_text(caret_x, static_cast<int16_t>(f.y + 2), s.buffer + s.caret, settings.field_text_colour,
            char_height, static_cast<uint16_t>(f.x + f.width), false);
}

// Repaints the field from the view start and lets the view follow the caret
// for the next repaint.
void redraw_field(const FieldBox& f, EditState& s) {
  // Both are unsigned, so a caret before the view would make the difference below wrap.
  if (s.caret < s.view) s.view = s.caret;
  fill_rect(f.x, f.y, f.width, f.height, settings.field_focus_colour);
  int16_t caret_x = static_cast<int16_t>(f.x + 2);
  const uint16_t before = static_cast<uint16_t>(s.caret - s.view);
  // place_caret passes a count of 0 to draw as far as the limit, so an empty run must skip the
  // call here.
  if (before > 0)
    caret_x = draw_text_n(static_cast<int16_t>(f.x + 2), static_cast<int16_t>(f.y + 2),
                          s.buffer + s.view, settings.field_text_colour, char_height,
                          static_cast<uint16_t>(f.x + f.width), before)
                  .x;
  const int32_t right = f.x + f.width;
  // Near the right edge the view moves by one character, and very near it by five. For a field
  // from 100 to 200, a caret at 175 moves it by 1 and one at 195 by 5. The caret below is still
  // drawn at the place measured with the old view.
  if (s.caret > 0 && caret_x > right - 30) {
    s.view = static_cast<uint16_t>(s.view + (caret_x > right - 10 ? 5 : 1));
  } else if (caret_x < f.x + 30 && s.view > 0) {
    const uint16_t back = caret_x < f.x + 10 ? 5 : 1;
    // Stops at the start of the text: view 3 less 5 becomes 0 instead of wrapping.
    s.view = s.view > back ? static_cast<uint16_t>(s.view - back) : 0;
  }
  draw_caret_and_rest(f, s, caret_x);
}

// The first paint: the caret goes under the pointer, or (without a mouse, or
// with the pointer past the field) no further than the field's right edge.
void place_caret(const FieldBox& f, EditState& s) {
  if (!mouse) {
    s.caret = s.length;
    // Shows the last ten characters: a text of 25 starts the view at 15.
    s.view = s.length > 10 ? static_cast<uint16_t>(s.length - 10) : 0;
    redraw_field(f, s);
    return;
  }
  fill_rect(f.x, f.y, f.width, f.height, settings.field_focus_colour);
  int32_t limit = mouse->x + 8;
  if (limit > f.x + f.width) limit = f.x + f.width;
  const TextRun run = draw_text_n(static_cast<int16_t>(f.x + 2), static_cast<int16_t>(f.y + 2),
                                  s.buffer, settings.field_text_colour, char_height,
                                  static_cast<uint16_t>(limit), 0);
  // Drawing stopped at the limit near the pointer, and next points to the first character not
  // drawn, so its distance from the buffer's start is the caret index. The rest is then drawn from
  // there.
  s.caret = static_cast<uint16_t>(run.next - s.buffer);
  s.view = 0;
  draw_caret_and_rest(f, s, run.x);
}

}  // namespace

// Changes only the state and draws nothing, so the caller repaints. The caret stays within 0 to
// length and the text stays terminated; apart from Home and End, the view is left to redraw_field.
int16_t edit_apply_key(EditState& s, uint8_t key, bool extended) {
  if (extended) {
    switch (key) {
      case SCAN_RIGHT: if (s.caret < s.length) ++s.caret; break;
      case SCAN_LEFT: if (s.caret > 0) --s.caret; break;
      case SCAN_HOME: s.caret = 0; s.view = 0; break;
      case SCAN_END:
        s.caret = s.length;
        if (s.length > 10) s.view = static_cast<uint16_t>(s.length - 10);
        break;
      case SCAN_DEL: if (s.caret < s.length) remove_at(s, s.caret); break;
      default: break;
    }
    return EDIT_CONTINUE;
  }
  switch (key) {
    case KEY_ESC: return EDIT_ESC;
    case KEY_ENTER: return EDIT_ENTER;
    case KEY_TAB: return EDIT_TAB;
    case KEY_BACKSPACE:
      // The caret steps back first, so the character before it is the one removed.
      if (s.caret > 0) remove_at(s, --s.caret);
      return EDIT_CONTINUE;
    default:
      // One byte is kept for the terminator, so a capacity of 81 takes 80 characters. Capacity 0,
      // used for a field without text, compares as -1 and refuses every character.
      if (static_cast<int32_t>(s.length) < static_cast<int32_t>(s.capacity) - 1) {
        // The extra byte is the terminator: typing at index 1 of "ab" moves the b and the zero.
        std::memmove(s.buffer + s.caret + 1, s.buffer + s.caret, s.length - s.caret + 1);
        s.buffer[s.caret++] = static_cast<char>(key);
        ++s.length;
      }
      return EDIT_CONTINUE;
  }
}

// Edits the widget's own buffer, whose size is in count, so Escape does not bring the old text
// back; the result only says which key ended the editing.
int16_t edit_text_field(Window* window, uint16_t index) {
  Widget& field = *window->widgets[index];
  char empty[1] = {0};
  EditState s{field.text ? field.text : empty, field.text ? field.count : uint16_t{0}, 0, 0, 0};
  s.length = static_cast<uint16_t>(std::strlen(s.buffer));
  const FieldBox f{static_cast<int16_t>(window->x + field.x),
                   static_cast<int16_t>(window->y + row_height() + field.y), field.width,
                   field.height};

  cursor_update(CURSOR_HIDE);
  place_caret(f, s);
  for (;;) {
    uint8_t key = read_key();
    const bool extended = key == KEY_EXTENDED;
    // The scan code has to be read at once, or the next turn would take it for a typed character.
    if (extended) key = read_key();
    const int16_t result = edit_apply_key(s, key, extended);
    if (result != EDIT_CONTINUE) {
      draw_widget(window, index);
      cursor_update(CURSOR_SAVE);
      return result;
    }
    redraw_field(f, s);
  }
}

// --- Popup menu --------------------------------------------------------------

void draw_menu_row(int16_t x, int16_t y, const char* text, bool highlighted) {
  fill_rect(x, y, MENU_WIDTH, static_cast<uint16_t>(row_height()),
            highlighted ? settings.menu_selected_colour : settings.menu_colour);
  draw_text(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 1), text,
            highlighted ? settings.menu_selected_text_colour : settings.text_colour, char_height,
            static_cast<uint16_t>(x + MENU_WIDTH), false);
  draw_line(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + char_height),
            static_cast<int16_t>(x + 98), static_cast<int16_t>(y + char_height),
            settings.menu_line_colour);
}

// Repaints every row, so an earlier highlight needs no clearing, and an s outside the rows
// highlights none. It leaves the mouse cursor alone; repaint_menu hides it around the call.
void draw_menu(const Window* window, int16_t s) {
  const int16_t mx = window->x;
  const int16_t my = static_cast<int16_t>(window->y + row_height());
  draw_frame(static_cast<int16_t>(window->x + 2), static_cast<int16_t>(window->y + 2),
             static_cast<int16_t>(char_height - 2), static_cast<int16_t>(char_height - 2),
             FRAME_SUNKEN);
  draw_frame(mx, my, MENU_WIDTH, static_cast<int16_t>(window->menu_count * row_height()),
             FRAME_RAISED);
  for (uint8_t i = 0; i < window->menu_count; ++i)
    draw_menu_row(mx, static_cast<int16_t>(my + i * row_height()), window->menu_items[i],
                  i == s);
}

namespace {

// Unlike in pointer_in, the left and top edges are outside as well.
bool inside_menu(int16_t mx, int16_t my, uint8_t rows) {
  return mx < mouse->x && mouse->x < mx + MENU_WIDTH && my < mouse->y &&
         mouse->y < my + rows * row_height();
}

void repaint_menu(const Window* window, int16_t s) {
  cursor_update(CURSOR_HIDE);
  draw_menu(window, s);
  cursor_update(CURSOR_SAVE);
}

}  // namespace

// Returns at once when no button is down, so popup_menu can serve the keyboard between calls. A
// press that begins outside ends the tracking without waiting for the release; one that begins
// inside is judged by where it is released.
int16_t menu_track(Window* window, int16_t mx, int16_t my, uint8_t rows) {
  poll_pointer(true);
  if (!left_down()) return MENU_NO_PRESS;
  if (!inside_menu(mx, my, rows)) return MENU_OUTSIDE;
  bool seen = false;
  int16_t last = 0;
  while (left_down()) {
    poll_pointer(true);
    const int16_t row = static_cast<int16_t>((mouse->y - my) / row_height());
    if (!seen || row != last) {
      seen = true;
      // Rows outside the menu are recorded too, so coming back to the row left before paints it
      // again; meanwhile the last highlight stays.
      last = row;
      if (row >= 0 && row < rows) {
        repaint_menu(window, row);
        cursor_update(CURSOR_DRAW);
      }
    }
  }
  if (!inside_menu(mx, my, rows)) return MENU_OUTSIDE;
  // Counts from 1, as Enter does in popup_menu: with my at 60 and rows of 10, a release at 75
  // gives 15 / 10 + 1 = 2.
  return static_cast<int16_t>((mouse->y - my) / row_height() + 1);
}

int16_t popup_menu(Window* window) {
  const int16_t mx = window->x;
  const int16_t my = static_cast<int16_t>(window->y + row_height());
  const uint8_t rows = window->menu_count;
  int16_t s = 0;
  repaint_menu(window, s);
  // A button still held from before would otherwise be taken by menu_track as a choice or as a
  // press outside.
  if (mouse) wait_button_release();
  for (;;) {
    if (mouse) {
      const int16_t r = menu_track(window, mx, my, rows);
      if (r != MENU_NO_PRESS) return r;
    }
    // Asks before reading, because a blocking read would stop the mouse from being followed.
    if (!key_waiting()) continue;
    const uint8_t key = read_key();
    if (key == KEY_ENTER) return static_cast<int16_t>(s + 1);
    if (key == KEY_ESC) return MENU_CANCELLED;
    if (key != KEY_EXTENDED) continue;
    const uint8_t scan = read_key();
    if (scan == SCAN_DOWN) {
      if (s < rows - 1) ++s;
      repaint_menu(window, s);
    } else if (scan == SCAN_UP) {
      if (s > 0) --s;
      repaint_menu(window, s);
    }
  }
}
