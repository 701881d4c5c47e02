// Window interaction: classifying a left-button press, activating the window
// clicked, mouse drags and resizes with a rubber-band outline, the row of
// minimised windows, the keyboard move and resize modes, tiling and
// cascading. The decisions (press areas, slots, tile grids) are small
// functions of their inputs so they can be checked on their own.
#pragma once
#include <cstdint>

#include "core/events.h"
#include "core/window.h"
#include "gfx/mouse.h"

enum : int16_t { MIN_WINDOW_SIZE = 120 };

// Press areas of the active window's frame, besides the EV_* box codes.
enum : int16_t {
  PRESS_TITLE_BAR = -1,         // start a drag
  PRESS_ELSEWHERE = INT16_MAX,  // none of the frame's areas
};

// The frame areas (resize grip, maximise box, minimise box, system-menu
// box, title bar) in their order of precedence: EV_RESIZE_GRIP,
// EV_MAXIMIZE_BOX, EV_MINIMIZE_BOX, EV_MENU_BOX, PRESS_TITLE_BAR or
// PRESS_ELSEWHERE. `title` is title_area (null without a mouse).
EventCode frame_press_area(const Window& w, int16_t px, int16_t py, const TitleArea* title);
// The window's interior for activation: strict on every side, title bar
// included.
bool window_contains(const Window& w, int16_t px, int16_t py);
// Slot of the row of minimised windows under the pointer, or -1. Only slots
// that hold a window count.
int16_t minimised_slot_at(int16_t px, int16_t py);
// The window_list index of the window in minimised slot s, or -1.
int16_t minimised_window_of_slot(int16_t slot);

struct TileGrid {
  uint16_t columns;
  uint16_t rows;
};
// The grid for n tiled windows (n >= 1).
TileGrid tile_grid(uint16_t n);

// Once per main-loop pass with a mouse: w is the active window or null (the
// message box passes its own). Returns the pass's EventCode.
EventCode window_mouse(Window* w);
// Classifies a left-button press; activates another window that was hit.
EventCode window_hit_test(Window* w);
void drag_window(Window* w);
void drag_resize(Window* w);
void keyboard_move(Window* w);
void keyboard_resize(Window* w);
void tile_windows();
void cascade_windows();
// Waits until the left button is up, moving the cursor with the pointer.
void wait_button_release();
