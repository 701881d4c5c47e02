// The window list: creation, destruction, stacking and the elementary state
// changes of a window.
//
// window_list holds the windows in creation order; z_order holds their
// indices, bottom of the stack first. Whenever a window is active it is the
// last entry of z_order and not minimised; active_window is -1 only when no
// window is visible. Both arrays grow and shrink by exactly one entry.
#include "core/window.h"

#include <cstring>

#include "core/redraw.h"
#include "core/settings.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

Window** window_list = nullptr;
uint16_t window_count = 0;
uint16_t* z_order = nullptr;
int16_t active_window = -1;
int16_t cascade_x = 40, cascade_y = 40;

namespace {

const char kMenuMove[] = "Move window";
const char kMenuClose[] = "Close window";
const char kMenuMaximize[] = "(Un)maximize";
const char kMenuResize[] = "Resize";
const char kMenuMinimize[] = "Minimize";

// Re-allocates a block to `bytes`; a null block is allocated afresh.
void* resize_block(void* block, size_t bytes) {
  return block ? mem_realloc(block, bytes) : mem_alloc(bytes);
}

// A window created at -1 takes the next cascade slot.
// The wrap test runs after the advance, so it decides the next window's
// place, not this one's.
void place_cascaded(int16_t& x, int16_t& y, int16_t width, int16_t height) {
  const int16_t step = static_cast<int16_t>(char_height + 2);
  if (x == -1) {
    x = cascade_x;
    cascade_x = static_cast<int16_t>(cascade_x + step);
    if (static_cast<uint16_t>(screen_width - width) < static_cast<uint16_t>(cascade_x))
      cascade_x = 40;
  }
  if (y == -1) {
    y = cascade_y;
    cascade_y = static_cast<int16_t>(cascade_y + step);
    if (static_cast<uint16_t>(screen_height - (height + step)) < static_cast<uint16_t>(cascade_y))
      cascade_y = 0;
  }
}

// The window's icon from its file: none when the file does not open. False
// only when the block cannot be allocated.
bool read_window_icon(Window* w, const char* icon_path) {
  if (!icon_path) return true;
  uint8_t* block = static_cast<uint8_t*>(mem_calloc(ICON_BYTES));
  if (!block) return false;
  DosFile* file = dos_fopen(icon_path, "rb");
  if (!file) {
    mem_free(block);
    return true;
  }
  dos_fread(block, 1, ICON_BYTES, file);
  dos_fclose(file);
  w->icon = block;
  return true;
}

bool build_menu(Window* w) {
  const bool maximizable = w->flags & WF_MAXIMIZABLE;
  const bool minimizable = w->flags & WF_MINIMIZABLE;
  const size_t entries = 2 + (maximizable ? 2 : 0) + (minimizable ? 1 : 0);
  w->menu_items = static_cast<const char**>(mem_alloc(entries * sizeof(const char*)));
  if (!w->menu_items) return false;
  uint8_t n = 0;
  w->menu_items[n++] = kMenuMove;
  w->menu_items[n++] = kMenuClose;
  if (maximizable) {
    w->menu_items[n++] = kMenuMaximize;
    w->menu_items[n++] = kMenuResize;
  }
  if (minimizable) w->menu_items[n++] = kMenuMinimize;
  w->menu_count = n;
  return true;
}

// Frees a record that never reached the list (and what it holds so far).
void free_unlisted(Window* w) {
  mem_free(w->menu_items);
  mem_free(w->title);
  mem_free(w->icon);
  mem_free(w);
}

// Adds w as entry window_count of both arrays. On failure both arrays are
// as they were.
bool append_to_lists(Window* w) {
  const size_t n = window_count + 1u;
  Window** list = static_cast<Window**>(resize_block(window_list, n * sizeof(Window*)));
  if (!list) return false;
  window_list = list;
  uint16_t* order = static_cast<uint16_t*>(resize_block(z_order, n * sizeof(uint16_t)));
  if (!order) {
    // Give the list entry back; a failed shrink keeps the larger block,
    // which is just as good.
    if (window_count > 0) {
      if (Window** back = static_cast<Window**>(
              mem_realloc(window_list, window_count * sizeof(Window*))))
        window_list = back;
    }
    return false;
  }
  z_order = order;
  window_list[window_count] = w;
  z_order[window_count] = window_count;
  ++window_count;
  return true;
}

// The top-most entry of z_order whose window is not minimised, or -1.
int16_t topmost_visible() {
  for (uint16_t i = window_count; i-- > 0;) {
    const uint16_t index = z_order[i];
    if (!(window_list[index]->flags & WF_MINIMIZED)) return static_cast<int16_t>(index);
  }
  return -1;
}

}  // namespace

void window_list_init() {
  window_list = nullptr;
  window_count = 0;
  z_order = nullptr;
  active_window = -1;
  cascade_x = 40;
  cascade_y = 40;
}

void free_widget(Widget* widget) {
  if (!widget) return;
  if (widget->items) {
    for (uint16_t i = 0; i < widget->count; ++i) mem_free(widget->items[i]);
    mem_free(widget->items);
  }
  if (widget->far_items) {
    for (uint16_t i = 0; i < widget->count; ++i) far_free(far_row(*widget, i));
    far_free(widget->far_items);
  }
  mem_free(widget->text);
  mem_free(widget->icon);
  mem_free(widget);
}

int16_t window_index(const Window* w) {
  for (uint16_t i = 0; i < window_count; ++i)
    if (window_list[i] == w) return static_cast<int16_t>(i);
  return -1;
}

namespace {

// A window's pixels with its frame, which lies one pixel outside it.
struct Extent {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

Extent extent(const Window* w) {
  return {w->x - 1, w->y - 1, w->x + w->width + 1, w->y + char_height + 2 + w->height + 1};
}

}  // namespace

bool window_covered(const Window* w) {
  uint16_t pos = 0;
  while (pos < window_count && window_list[z_order[pos]] != w) ++pos;
  const Extent a = extent(w);
  for (++pos; pos < window_count; ++pos) {
    const Window* above = window_list[z_order[pos]];
    if (above->flags & WF_MINIMIZED) continue;
    const Extent b = extent(above);
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return true;
  }
  return false;
}

CursorCover cursor_cover_window(const Window* w) {
  const Extent e = extent(w);
  return cursor_cover(static_cast<int16_t>(e.left), static_cast<int16_t>(e.top),
                      static_cast<int16_t>(e.right - e.left), static_cast<int16_t>(e.bottom - e.top));
}

Window* window_create(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                      uint8_t maximizable, uint8_t minimizable, const char* icon_path,
                      WindowHandler handler) {
  Window* w = static_cast<Window*>(mem_calloc(sizeof(Window)));
  if (!w) {
    show_out_of_memory();
    return nullptr;
  }
  place_cascaded(x, y, width, height);
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  w->modeless = 1;
  w->focus_index = -1;
  w->handler = handler;
  w->flags = static_cast<uint8_t>(((maximizable & 1) ? WF_MAXIMIZABLE : 0) |
                                  ((minimizable & 1) ? WF_MINIMIZABLE : 0));
  if (!read_window_icon(w, icon_path) || !(w->title = mem_strdup(title ? title : "")) ||
      !build_menu(w) || !append_to_lists(w)) {
    free_unlisted(w);
    show_out_of_memory();
    return nullptr;
  }
  window_activate(static_cast<int16_t>(window_count - 1), REDRAW);
  return w;
}

Window* window_finish(Window* w, bool built) {
  if (!built) {
    window_destroy(w);
    show_out_of_memory();
    return nullptr;
  }
  draw_window(w, ACTIVE, DRAW_CLIENT);
  return w;
}

void window_destroy(Window* w) {
  int16_t old = active_window;
  if (old < 0 || old >= window_count || window_list[old] != w) old = window_index(w);
  if (old < 0) return;

  --window_count;
  mem_free(w->zones);
  mem_free(w->menu_items);
  for (uint16_t i = w->widget_count; i-- > 0;) free_widget(w->widgets[i]);
  mem_free(w->widgets);
  mem_free(w->icon);
  mem_free(w->user_data);
  mem_free(w->title);
  mem_free(w);

  std::memmove(window_list + old, window_list + old + 1,
               (window_count - old) * sizeof(Window*));
  // Drop the window's own z_order entry (the top one, as it was active) and
  // renumber the indices that moved down.
  uint16_t kept = 0;
  for (uint16_t i = 0; i <= window_count; ++i) {
    const uint16_t index = z_order[i];
    if (index == static_cast<uint16_t>(old)) continue;
    z_order[kept++] = index > old ? static_cast<uint16_t>(index - 1) : index;
  }
  if (window_count > 0) {
    if (Window** list = static_cast<Window**>(
            mem_realloc(window_list, window_count * sizeof(Window*))))
      window_list = list;
    if (uint16_t* order =
            static_cast<uint16_t*>(mem_realloc(z_order, window_count * sizeof(uint16_t))))
      z_order = order;
  }

  active_window = -1;
  window_activate(topmost_visible(), NO_REDRAW);
  redraw_all();
}

void window_activate(int16_t index, uint8_t redraw) {
  if (index < 0 || index >= window_count) {
    active_window = -1;
    return;
  }
  uint16_t pos = 0;
  while (pos < window_count && z_order[pos] != static_cast<uint16_t>(index)) ++pos;
  for (; pos + 1 < window_count; ++pos) z_order[pos] = z_order[pos + 1];
  z_order[window_count - 1] = static_cast<uint16_t>(index);
  active_window = index;
  Window* w = window_list[index];
  set_title_area(w);
  if (!redraw) return;
  if (window_count > 1) {
    Window* below = window_list[z_order[window_count - 2]];
    if (!(below->flags & WF_MINIMIZED)) draw_window(below, INACTIVE, DRAW_TITLE);
  }
  draw_window(w, ACTIVE, DRAW_WHOLE);
}

void window_minimize(Window* w) {
  w->flags |= WF_MINIMIZED;
  window_activate(topmost_visible(), NO_REDRAW);
  redraw_all();
}

void window_restore(int16_t index) {
  if (index < 0 || index >= window_count) return;
  window_list[index]->flags &= static_cast<uint8_t>(~WF_MINIMIZED);
  window_activate(index, NO_REDRAW);
  redraw_all();
}

void window_maximize(Window* w) {
  w->flags |= WF_MAXIMIZED;
  w->saved_x = w->x;
  w->saved_y = w->y;
  w->saved_width = w->width;
  w->saved_height = w->height;
  w->x = 0;
  w->y = 0;
  w->width = static_cast<int16_t>(screen_width);
  w->height = static_cast<int16_t>(screen_height - char_height - 2);
  draw_window(w, ACTIVE, DRAW_WHOLE);
}

void window_unmaximize(Window* w) {
  w->x = w->saved_x;
  w->y = w->saved_y;
  w->width = w->saved_width;
  w->height = w->saved_height;
  w->flags &= static_cast<uint8_t>(~WF_MAXIMIZED);
  set_title_area(w);
}

void set_title_area(const Window* w) {
  if (!title_area || !w) return;
  title_area->left = w->x;
  title_area->top = w->y;
  title_area->right = static_cast<int16_t>(w->x + w->width);
  title_area->bottom = static_cast<int16_t>(w->y + char_height + 2);
}
