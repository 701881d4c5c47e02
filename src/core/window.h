// The window record and the global window list.
#pragma once
#include <cstdint>

#include "core/events.h"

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

struct TitleArea {
  int16_t left, top, right, bottom;
};

extern Window** window_list;
extern uint16_t window_count;
extern uint16_t* z_order;
extern int16_t active_window;
extern int16_t cascade_x, cascade_y;
extern TitleArea* title_area;  // none without a mouse
