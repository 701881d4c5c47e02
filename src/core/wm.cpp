// Window interaction. Start at window_mouse, called once per main-loop pass
// with a mouse: it classifies a left-button press with window_hit_test
// (the active window's frame areas in order, then its widgets' zones, then
// other windows, the desktop items and the row of minimised windows) and
// runs the press to its end: a drag, a resize, a box press, the system menu.
// The keyboard modes, tiling and cascading are the main loop's commands.
//
// Drags and keyboard modes show the window as a rubber-band outline: the
// window is flagged WF_OUTLINED (so a full redraw leaves it out) and only
// its rectangle follows the pointer or the keys; the window is painted
// again when the mode ends.
#include "core/wm.h"

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "desktop/desktop.h"
#include "gfx/draw.h"
#include "gfx/mouse.h"
#include "gfx/video.h"

#include "ui/interact.h"

namespace {

// The row of minimised windows.
enum : int16_t { SLOT_STEP = 70, SLOT_LEFT = 5, SLOT_WIDTH = 68, SLOT_HEIGHT = 39, ROW_RISE = 40 };

bool left_down() { return mouse && (mouse->buttons & MOUSE_LEFT); }

// The whole window rectangle, title bar included, as the outline shows it.
void outline(const Window* w, uint8_t mode) {
  drag_outline(w->x, w->y, w->width, static_cast<int16_t>(w->height + char_height + 2), mode);
}

// Waits with the button held for the pointer to move. The motion that ends
// the wait is returned so the drag applies it too; null when the button was
// released first (no outline is started).
const MouseMotion* wait_for_drag_motion() {
  while (left_down()) {
    if (const MouseMotion* m = mouse_poll()) return m;
  }
  return nullptr;
}

void begin_outline(Window* w) {
  w->flags |= WF_OUTLINED;
  redraw_all();
  outline(w, OUTLINE_BEGIN);
}

void end_outline(Window* w) {
  outline(w, OUTLINE_END);
  w->flags &= static_cast<uint8_t>(~WF_OUTLINED);
}

void move_by(Window* w, int16_t dx, int16_t dy) {
  w->x = static_cast<int16_t>(w->x + dx);
  w->y = static_cast<int16_t>(w->y + dy);
  if (title_area) {
    title_area->left = static_cast<int16_t>(title_area->left + dx);
    title_area->right = static_cast<int16_t>(title_area->right + dx);
    title_area->top = static_cast<int16_t>(title_area->top + dy);
    title_area->bottom = static_cast<int16_t>(title_area->bottom + dy);
  }
  outline(w, OUTLINE_MOVE);
}

int16_t at_least_min(int value) {
  return static_cast<int16_t>(value < MIN_WINDOW_SIZE ? MIN_WINDOW_SIZE : value);
}

void resize_by(Window* w, int16_t dx, int16_t dy) {
  w->width = at_least_min(static_cast<int16_t>(w->width + dx));
  w->height = at_least_min(static_cast<int16_t>(w->height + dy));
  if (title_area) title_area->right = static_cast<int16_t>(w->x + w->width);
  outline(w, OUTLINE_RESIZE);
}

// The step of an arrow key's scan code (other keys: none).
void arrow_step(uint8_t scan, int16_t& dx, int16_t& dy) {
  dx = dy = 0;
  switch (scan) {
    case SCAN_LEFT: dx = -1; break;
    case SCAN_RIGHT: dx = 1; break;
    case SCAN_UP: dy = -1; break;
    case SCAN_DOWN: dy = 1; break;
    default: break;
  }
}

// Reads keys until Esc or Enter, handing each arrow key's step to `apply`
// (other keys apply no step). Both Esc and Enter keep the result.
template <typename Apply>
void keyboard_mode(Window* w, Apply apply) {
  w->flags |= WF_OUTLINED;
  redraw_all();
  outline(w, OUTLINE_BEGIN);
  for (;;) {
    const uint8_t key = read_key();
    if (key == KEY_ESC || key == KEY_ENTER) break;
    int16_t dx = 0, dy = 0;
    if (key == KEY_EXTENDED) arrow_step(read_key(), dx, dy);
    apply(dx, dy);
  }
  w->flags |= WF_RESHAPED;
  end_outline(w);
  redraw_all();
}

// The press on the maximise or minimise box: shown sunken while the button
// is held over it. The code when released over the box, else EV_NONE with
// the title bar repainted. Only the frame areas are looked at while the
// button is held, so sliding off the box neither presses a widget nor
// activates another window.
EventCode track_box_press(Window* w, EventCode box) {
  const int16_t ch = char_height;
  const int16_t bx = static_cast<int16_t>(
      box == EV_MAXIMIZE_BOX ? w->x + w->width - ch : w->x + w->width - 2 * ch - 1);
  // The pointer rests on the box: its cursor is kept out of the frame.
  const CursorCover cover = cursor_cover(static_cast<int16_t>(bx - 1), static_cast<int16_t>(w->y + 1),
                                         ch, ch);
  draw_frame(bx, static_cast<int16_t>(w->y + 2), static_cast<int16_t>(ch - 2),
             static_cast<int16_t>(ch - 2), FRAME_SUNKEN);
  cursor_uncover(cover);
  while (left_down()) {
    if (mouse_poll()) cursor_update(CURSOR_DRAW);
    if (frame_press_area(*w, mouse->x, mouse->y, title_area) != box) {
      cursor_update(CURSOR_HIDE);
      draw_window(w, ACTIVE, DRAW_TITLE);
      cursor_update(CURSOR_SAVE);
      return EV_NONE;
    }
  }
  return box;
}

int16_t slot_x(int16_t slot) { return static_cast<int16_t>(SLOT_LEFT + SLOT_STEP * slot); }
int16_t row_y() { return static_cast<int16_t>(screen_height - ROW_RISE); }

// A slot's frame in a new style, under the pointer that pressed it.
void draw_slot_frame(int16_t slot, uint8_t style) {
  const CursorCover cover = cursor_cover(static_cast<int16_t>(slot_x(slot) - 1),
                                         static_cast<int16_t>(row_y() - 1), SLOT_WIDTH + 2,
                                         SLOT_HEIGHT + 2);
  draw_frame(slot_x(slot), row_y(), SLOT_WIDTH, SLOT_HEIGHT, style);
  cursor_uncover(cover);
}

// A press on a minimised window's slot: released without motion restores
// the window; any motion cancels the press.
EventCode press_slot(int16_t slot) {
  const int16_t index = minimised_window_of_slot(slot);
  bool sunken = false;
  bool moved = false;
  for (;;) {
    if (mouse_poll()) {
      moved = true;
      break;
    }
    if (!left_down()) break;
    if (!sunken) {
      draw_slot_frame(slot, FRAME_SUNKEN);
      sunken = true;
    }
    cursor_update(CURSOR_DRAW);
  }
  if (moved) {
    draw_slot_frame(slot, FRAME_RAISED);
    return EV_NONE;
  }
  window_restore(index);
  cursor_update(CURSOR_SAVE);
  return EV_NONE;
}

// The desktop's part of a press: its items, then the row of minimised
// windows.
EventCode desktop_press(int16_t px, int16_t py) {
  const EventCode code = desktop_click();
  if (code != EV_NONE) return code;
  const int16_t slot = minimised_slot_at(px, py);
  if (slot >= 0) return press_slot(slot);
  return EV_NONE;
}

}  // namespace

EventCode frame_press_area(const Window& w, int16_t px, int16_t py, const TitleArea* title) {
  const int ch = char_height;
  const int x = w.x, y = w.y, width = w.width, height = w.height;
  const bool in_bar = y < py && py < y + ch + 1;
  if ((w.flags & WF_MAXIMIZABLE) && x + width - 1 <= px && px <= x + width + 1 &&
      y + ch + height + 1 <= py && py <= y + ch + height + 3)
    return EV_RESIZE_GRIP;
  if ((w.flags & WF_MAXIMIZABLE) && in_bar && x + width - ch - 2 < px && px < x + width - 1)
    return EV_MAXIMIZE_BOX;
  if ((w.flags & WF_MINIMIZABLE) && in_bar && x + width - 2 * ch - 2 <= px &&
      px < x + width - ch - 2)
    return EV_MINIMIZE_BOX;
  if (in_bar && x < px && px < x + ch + 1) return EV_MENU_BOX;
  if (title && !(w.flags & WF_MAXIMIZED) && title->left <= px && px < title->right &&
      title->top <= py && py < title->bottom)
    return PRESS_TITLE_BAR;
  return PRESS_ELSEWHERE;
}

bool window_contains(const Window& w, int16_t px, int16_t py) {
  const int ch = char_height;
  return w.x < px && px < w.x + w.width && w.y < py && py < w.y + ch + 2 + w.height;
}

int16_t minimised_window_of_slot(int16_t slot) {
  int16_t s = 0;
  for (uint16_t i = 0; i < window_count; ++i) {
    if (!(window_list[i]->flags & WF_MINIMIZED)) continue;
    if (s == slot) return static_cast<int16_t>(i);
    ++s;
  }
  return -1;
}

int16_t minimised_slot_at(int16_t px, int16_t py) {
  if (py <= screen_height - ROW_RISE || px < SLOT_LEFT) return -1;
  const int16_t slot = static_cast<int16_t>((px - SLOT_LEFT) / SLOT_STEP);
  if (px >= slot_x(slot) + SLOT_WIDTH) return -1;  // the gap between two slots
  return minimised_window_of_slot(slot) >= 0 ? slot : -1;
}

TileGrid tile_grid(uint16_t n) {
  uint16_t columns = n, rows = 1, t = 3;
  while (t < columns) {
    columns = static_cast<uint16_t>(columns / 2);
    t = static_cast<uint16_t>(t + 3);
    ++rows;
  }
  if (columns != 0 && n % columns != 0) ++rows;
  return {columns, rows};
}

EventCode window_mouse(Window* w) {
  if (!mouse) return EV_NONE;
  if (mouse_poll()) {
    cursor_update(CURSOR_DRAW);
    idle_seconds = 0;
  }
  if (!left_down()) return EV_NONE;
  idle_seconds = 0;
  const EventCode code = window_hit_test(w);
  switch (code) {
    case PRESS_TITLE_BAR:
      drag_window(w);
      return EV_REDRAW_ACTIVE;
    case EV_MENU_BOX: {
      const int16_t item = popup_menu(w);
      return item == MENU_OUTSIDE ? static_cast<EventCode>(MENU_CANCELLED) : item;
    }
    case EV_RESIZE_GRIP:
      cursor_update(CURSOR_SAVE);
      drag_resize(w);
      w->flags |= WF_RESHAPED;
      return EV_REDRAW_ACTIVE;
    case EV_MAXIMIZE_BOX:
    case EV_MINIMIZE_BOX:
      return track_box_press(w, code);
    default:
      return code;
  }
}

EventCode window_hit_test(Window* w) {
  cursor_update(CURSOR_HIDE);
  const int16_t px = mouse->x, py = mouse->y;
  if (!w) return desktop_press(px, py);

  const EventCode area = frame_press_area(*w, px, py, title_area);
  if (area != PRESS_ELSEWHERE) return area;
  const int16_t zone = zone_press(w);
  if (zone >= 0) return static_cast<EventCode>(EV_ZONE + zone);
  // A window that is not modeless keeps every press outside it to itself.
  if (window_contains(*w, px, py) || w->modeless == 0) return EV_NONE;

  for (uint16_t i = window_count; i-- > 0;) {
    const uint16_t index = z_order[i];
    const Window* other = window_list[index];
    if ((other->flags & WF_MINIMIZED) || !window_contains(*other, px, py)) continue;
    cursor_update(CURSOR_HIDE);
    window_activate(static_cast<int16_t>(index), REDRAW);
    cursor_update(CURSOR_SAVE);
    return EV_ACTIVATED;
  }
  return desktop_press(px, py);
}

void drag_window(Window* w) {
  const MouseMotion* m = wait_for_drag_motion();
  if (!m) return;
  const MouseMotion first = *m;
  begin_outline(w);
  move_by(w, first.dx, first.dy);
  while (left_down()) {
    if (const MouseMotion* step = mouse_poll()) move_by(w, step->dx, step->dy);
  }
  end_outline(w);
}

void drag_resize(Window* w) {
  const MouseMotion* m = wait_for_drag_motion();
  if (!m) return;
  const MouseMotion first = *m;
  begin_outline(w);
  resize_by(w, first.dx, first.dy);
  while (left_down()) {
    if (const MouseMotion* step = mouse_poll()) resize_by(w, step->dx, step->dy);
  }
  end_outline(w);
}

void keyboard_move(Window* w) {
  keyboard_mode(w, [w](int16_t dx, int16_t dy) { move_by(w, dx, dy); });
}

void keyboard_resize(Window* w) {
  keyboard_mode(w, [w](int16_t dx, int16_t dy) { resize_by(w, dx, dy); });
}

void tile_windows() {
  uint16_t n = 0;
  for (uint16_t i = 0; i < window_count; ++i) n += !is_clock_window(window_list[i]);
  if (n == 0) return;
  const TileGrid grid = tile_grid(n);
  const int16_t cell_width = static_cast<int16_t>(screen_width / grid.columns);
  const int16_t cell_height = static_cast<int16_t>(screen_height / grid.rows);
  uint16_t p = n;
  for (uint16_t i = window_count; i-- > 0;) {
    Window* w = window_list[i];
    if (is_clock_window(w)) continue;
    --p;
    w->flags &= static_cast<uint8_t>(~(WF_MAXIMIZED | WF_MINIMIZED));
    w->flags |= WF_RESHAPED;
    if (w->flags & WF_MAXIMIZABLE) {
      w->height = at_least_min(cell_height - (char_height + 2));
      w->width = at_least_min(cell_width);
    }
    w->y = 0;
    w->x = static_cast<int16_t>(p * cell_width);
    // Positions past the right edge wrap to the next row.
    while (static_cast<uint16_t>(screen_width - w->width) < static_cast<uint16_t>(w->x)) {
      w->x = static_cast<int16_t>(w->x - screen_width);
      if (w->x < 0) w->x = 0;
      w->y = static_cast<int16_t>(w->y + cell_height);
    }
    window_activate(static_cast<int16_t>(i), NO_REDRAW);
  }
  redraw_all();
}

void cascade_windows() {
  const int16_t step = static_cast<int16_t>(char_height + 2);
  int16_t px = 40, py = 0;
  for (uint16_t i = 0; i < window_count; ++i) {
    Window* w = window_list[i];
    if (is_clock_window(w)) continue;
    w->flags &= static_cast<uint8_t>(~(WF_MINIMIZED | WF_MAXIMIZED));
    px = static_cast<int16_t>(px + step);
    w->x = px;
    py = static_cast<int16_t>(py + step);
    w->y = py;
    if (static_cast<uint16_t>(px) > static_cast<uint16_t>(screen_width - 200)) px = 0;
    if (static_cast<uint16_t>(screen_height - 100) < static_cast<uint16_t>(py)) py = 0;
    window_activate(static_cast<int16_t>(i), NO_REDRAW);
  }
  redraw_all();
}

void wait_button_release() {
  while (left_down()) {
    if (mouse_poll()) cursor_update(CURSOR_DRAW);
  }
}
