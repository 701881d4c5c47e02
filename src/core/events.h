// Event codes and the key word: the protocol between the main loop, the
// window manager, the desktop and every window handler.
#pragma once
#include <cstdint>

using EventCode = int16_t;

enum : int16_t {
  EV_NONE = 0,
  EV_MOVE = 1,
  EV_CLOSE = 2,
  EV_MAXIMIZE = 3,
  EV_RESIZE = 4,
  EV_MINIMIZE = 5,
  EV_SHOW_DESKTOP = 50,
  EV_TILE = 51,
  EV_CASCADE = 52,
  EV_REDRAW_ACTIVE = -1,
  EV_MENU_BOX = -2,
  EV_ACTIVATED = -3,
  EV_MAXIMIZE_BOX = -4,
  EV_MINIMIZE_BOX = -5,
  EV_OPEN_ITEM = -6,
  EV_REDRAW_ALL = -7,
  EV_RESIZE_GRIP = -8,
  EV_ITEM_MOVED = -9,
  EV_ZONE = 100,
};

// A handler is called with the pass's code minus HANDLER_BIAS (a click in
// zone k arrives as k, a pass without an event as -HANDLER_BIAS) and returns
// its code plus HANDLER_BIAS to pass it on. After destroying its own window
// it returns HANDLER_DESTROYED, which no command answers.
enum : int16_t { HANDLER_BIAS = 100, HANDLER_DESTROYED = -101 };
enum : int16_t { KEY_NONE = -1, KEY_EXTENDED = 0 };
