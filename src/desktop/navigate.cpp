// Drawing the desktop's items and the row of minimised windows, and moving
// the selection and the items with the keyboard and the mouse. Items keep
// the place they were given until the user moves them; a moved shortcut is
// written back to its file at once.
#include <cstdlib>

#include "core/keys.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/draw.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "platform/memory.h"

namespace {

struct ItemPlace {
  int16_t x, y;
};

// The position fields of item i, built-in items first.
int16_t& item_x(uint16_t i) {
  return i < builtin_count ? builtin_items[i].x : shortcut_items[i - builtin_count].x;
}
int16_t& item_y(uint16_t i) {
  return i < builtin_count ? builtin_items[i].y : shortcut_items[i - builtin_count].y;
}

bool selection_valid() {
  return selected_item >= 0 && static_cast<uint16_t>(selected_item) < desktop_item_count();
}

void draw_item(uint16_t index, int16_t x, int16_t y, const uint8_t* icon, const char* label) {
  const bool selected = static_cast<int16_t>(index) == selected_item;
  draw_frame(x, y, ITEM_BOX_WIDTH, ITEM_BOX_HEIGHT, selected ? FRAME_LIGHT : FRAME_ERASE);
  draw_icon(x, y, icon ? icon : default_icon, label,
            selected ? settings.icon_selected_colour : settings.icon_label_colour);
}

bool hits(int16_t x, int16_t y, int16_t px, int16_t py) {
  return x < px && px < x + ITEM_BOX_WIDTH && y < py && py < y + ITEM_BOX_HEIGHT;
}

bool left_down() { return mouse && (mouse->buttons & MOUSE_LEFT); }

void save_if_shortcut(uint16_t item) {
  if (item >= builtin_count) save_shortcut(static_cast<uint16_t>(item - builtin_count));
}

// One candidate test of select_neighbour: `along` is the coordinate in the
// key's direction, `side` the other one.
struct Walk {
  int sign;       // +1: the candidate lies beyond the current point, -1: before it
  int best;       // nearest coordinate along the direction so far
  int best_side;  // its distance sideways
};

bool take(Walk& w, int along, int current_along, int side, int current_side) {
  const bool beyond = w.sign > 0 ? along > current_along : along < current_along;
  const bool nearer = w.sign > 0 ? along <= w.best : along >= w.best;
  const int distance = std::abs(side - current_side);
  if (!beyond || !nearer || distance > w.best_side) return false;
  w.best = along;
  w.best_side = distance;
  return true;
}

}  // namespace

uint16_t desktop_item_count() { return static_cast<uint16_t>(builtin_count + shortcut_count); }
int16_t desktop_item_x(uint16_t item) { return item_x(item); }
int16_t desktop_item_y(uint16_t item) { return item_y(item); }

int16_t desktop_item_at(int16_t px, int16_t py) {
  for (uint16_t i = builtin_count; i-- > 0;)
    if (hits(builtin_items[i].x, builtin_items[i].y, px, py)) return static_cast<int16_t>(i);
  for (uint16_t i = shortcut_count; i-- > 0;)
    if (hits(shortcut_items[i].x, shortcut_items[i].y, px, py))
      return static_cast<int16_t>(builtin_count + i);
  return -1;
}

void draw_builtin_items() {
  for (uint16_t i = builtin_count; i-- > 0;) {
    const DesktopItem& item = builtin_items[i];
    draw_item(i, item.x, item.y, item.icon, item.label);
  }
}

void draw_shortcuts() {
  for (uint16_t i = shortcut_count; i-- > 0;) {
    const ShortcutItem& item = shortcut_items[i];
    draw_item(static_cast<uint16_t>(builtin_count + i), item.x, item.y, item.icon, item.label);
  }
}

void draw_minimised_row() {
  const int16_t y = static_cast<int16_t>(screen_height - MIN_ROW_RISE);
  int16_t slot = 0;
  for (uint16_t i = 0; i < window_count; ++i) {
    const Window* w = window_list[i];
    if (!(w->flags & WF_MINIMIZED)) continue;
    const int16_t x = static_cast<int16_t>(MIN_ROW_LEFT + MIN_ROW_STEP * slot);
    draw_frame(x, y, MIN_ROW_SLOT_WIDTH, MIN_ROW_SLOT_HEIGHT, FRAME_RAISED);
    draw_icon(x, y, w->icon ? w->icon : default_icon, w->title, 0);
    ++slot;
  }
}

void select_neighbour(uint8_t scan) {
  if (scan != SCAN_UP && scan != SCAN_LEFT && scan != SCAN_RIGHT && scan != SCAN_DOWN) return;
  if (!selection_valid()) return;
  const uint16_t n = desktop_item_count();
  auto* places = static_cast<ItemPlace*>(mem_alloc(n * sizeof(ItemPlace)));
  if (!places) return;
  for (uint16_t i = 0; i < n; ++i) places[i] = {item_x(i), item_y(i)};
  const ItemPlace current = places[selected_item];
  const bool horizontal = scan == SCAN_LEFT || scan == SCAN_RIGHT;
  const bool forward = scan == SCAN_RIGHT || scan == SCAN_DOWN;
  Walk walk{forward ? 1 : -1, 0, 0};
  if (horizontal) {
    walk.best = forward ? screen_width : 0;
    walk.best_side = screen_height;
  } else {
    walk.best = forward ? screen_height : 0;
    walk.best_side = screen_width;
  }
  int16_t best = -1;
  for (uint16_t i = n; i-- > 0;) {
    const ItemPlace p = places[i];
    const bool taken = horizontal ? take(walk, p.x, current.x, p.y, current.y)
                                  : take(walk, p.y, current.y, p.x, current.x);
    if (taken) best = static_cast<int16_t>(i);
  }
  mem_free(places);
  if (best >= 0) selected_item = best;
}

void move_selected_item(uint8_t scan) {
  if (!selection_valid()) return;
  const uint16_t item = static_cast<uint16_t>(selected_item);
  int16_t& x = item_x(item);
  int16_t& y = item_y(item);
  // Up and Left compare signed; Down and Right unsigned, so an item dragged
  // to a negative place is not moved down or right by the keyboard.
  bool moved = false;
  switch (scan) {
    case SCAN_ALT_UP:
      if (y >= ITEM_STEP) y = static_cast<int16_t>(y - ITEM_STEP), moved = true;
      break;
    case SCAN_ALT_LEFT:
      if (x >= ITEM_STEP) x = static_cast<int16_t>(x - ITEM_STEP), moved = true;
      break;
    case SCAN_ALT_DOWN:
      if (static_cast<uint16_t>(y) < static_cast<uint16_t>(screen_height - 20))
        y = static_cast<int16_t>(y + ITEM_STEP), moved = true;
      break;
    case SCAN_ALT_RIGHT:
      if (static_cast<uint16_t>(x) < static_cast<uint16_t>(screen_width - 20))
        x = static_cast<int16_t>(x + ITEM_STEP), moved = true;
      break;
    default: break;
  }
  if (moved) save_if_shortcut(item);
}

EventCode desktop_click() {
  cursor_update(CURSOR_HIDE);
  if (!mouse) return EV_NONE;
  const int16_t was_selected = selected_item;
  const int16_t hit = desktop_item_at(mouse->x, mouse->y);
  if (hit < 0) return EV_NONE;
  const uint16_t item = static_cast<uint16_t>(hit);
  const MouseMotion* motion = nullptr;
  for (;;) {
    motion = mouse_poll();
    if (motion || !left_down()) break;
  }
  if (!motion) {
    if (hit == was_selected) return EV_OPEN_ITEM;
    selected_item = hit;
    return EV_REDRAW_ALL;
  }
  // The motion that started the drag counts as its first step.
  item_x(item) = static_cast<int16_t>(item_x(item) + motion->dx);
  item_y(item) = static_cast<int16_t>(item_y(item) + motion->dy);
  redraw_desktop();
  drag_item(item);
  save_if_shortcut(item);
  return EV_ITEM_MOVED;
}

void drag_item(uint16_t item) {
  if (item >= desktop_item_count()) return;
  while (left_down()) {
    const MouseMotion* motion = mouse_poll();
    if (!motion) continue;
    item_x(item) = static_cast<int16_t>(item_x(item) + motion->dx);
    item_y(item) = static_cast<int16_t>(item_y(item) + motion->dy);
    redraw_desktop();
  }
}
