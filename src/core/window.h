// The window record and the global window list.
#pragma once
#include <cstdint>

#include "core/events.h"
#include "gfx/mouse.h"

struct Widget;
struct HitZone;
struct Window;

// (window, code - HANDLER_BIAS, key word or none) -> the pass's next code.
using WindowHandler = int16_t (*)(Window* window, int16_t code, int16_t* key);

enum : uint8_t {
  WF_MAXIMIZABLE = 0x01,
  WF_MINIMIZABLE = 0x02,
  WF_MAXIMIZED = 0x08,
  WF_MINIMIZED = 0x10,
  WF_RESHAPED = 0x20,
  WF_OUTLINED = 0x40,
};

struct Window {
  char* title;
  int16_t x;
  int16_t y;
  int16_t saved_x, saved_y;
  int16_t saved_width, saved_height;
  int16_t width;
  int16_t height;
  uint8_t flags;
  Widget** widgets;
  const char** menu_items;
  uint8_t menu_count;
  uint16_t widget_count;
  uint16_t zone_count;
  HitZone* zones;
  uint8_t* icon;
  uint8_t modeless;
  int16_t focus_index;
  WindowHandler handler;
  void* user_data;
};

extern Window** window_list;
extern uint16_t window_count;
extern uint16_t* z_order;
extern int16_t active_window;
extern int16_t cascade_x, cascade_y;

// window_activate's second argument.
enum : uint8_t { NO_REDRAW = 0, REDRAW = 1 };
// window_create's maximizable and minimizable arguments.
enum : uint8_t { NOT_MAXIMIZABLE = 0, MAXIMIZABLE = 1 };
enum : uint8_t { NOT_MINIMIZABLE = 0, MINIMIZABLE = 1 };

// The empty list and the start values of the cascade (start-up).
void window_list_init();

// Makes a window on top of the stack and active, drawn. x or y of -1 asks
// for cascade placement; only bit 0 of maximizable / minimizable counts;
// icon_path and handler may be null. Shows "Not enough memory." and returns
// null when any allocation fails, leaving the list as it was.
Window* window_create(int16_t x, int16_t y, int16_t width, int16_t height, const char* title,
                      uint8_t maximizable, uint8_t minimizable, const char* icon_path,
                      WindowHandler handler);
// Destroys the active window (every caller passes it) with all it owns,
// activates the top-most visible window left and repaints everything.
void window_destroy(Window* w);
// The end of building a window's controls: when all were `built`, draws
// its client area and returns it; otherwise destroys it, shows "Not enough
// memory." and returns null.
Window* window_finish(Window* w, bool built);
// Puts entry `index` of window_list on top and makes it active; -1 makes no
// window active. With REDRAW the old top window's title bar and the new
// active window are repainted.
void window_activate(int16_t index, uint8_t redraw);
void window_minimize(Window* w);
// Shows entry `index` again (minimised or not), on top and active, and
// repaints everything.
void window_restore(int16_t index);
void window_maximize(Window* w);
// Gives back the geometry from before window_maximize; draws nothing.
void window_unmaximize(Window* w);
// title_area = w's title bar (when a mouse exists).
void set_title_area(const Window* w);
// Index of w in window_list, or -1.
int16_t window_index(const Window* w);
// True when a visible window above w in the stack overlaps it, frames
// included: painting w now would paint over that window's content.
bool window_covered(const Window* w);
// cursor_cover over w with its frame (see gfx/mouse.h).
CursorCover cursor_cover_window(const Window* w);
