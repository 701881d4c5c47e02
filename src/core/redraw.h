// Painting one window and rebuilding the whole screen, back to front. There
// is no off-screen buffer and no clipping between windows: a full redraw
// paints the desktop, then every visible window from the bottom of the
// stack to the top. None of these hides the mouse cursor first.
#pragma once
#include <cstdint>

struct Window;

// draw_window's part selector.
enum : uint8_t {
  DRAW_WHOLE = 0,               // frame, title bar, client area; re-saves the cursor
  DRAW_CLIENT = 1,              // client area and widgets; re-saves the cursor
  DRAW_TITLE = 2,               // title bar with its boxes and title only
  DRAW_CLIENT_KEEP_CURSOR = 3,  // client area and widgets, cursor untouched
};

// draw_window's `active` argument: the title-bar colour.
enum : uint8_t { INACTIVE = 0, ACTIVE = 1 };

void draw_window(Window* w, uint8_t active, uint8_t part);
// The desktop background and its items.
void redraw_desktop();
// The row of minimised windows and every visible window.
void redraw_windows();
// redraw_desktop, then redraw_windows.
void redraw_all();
