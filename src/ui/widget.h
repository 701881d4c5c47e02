// The widget record, its six kinds and hit zones.
#pragma once
#include <cstdint>

struct Window;

enum : uint16_t {
  WK_LABEL = 0,
  WK_BUTTON = 1,
  WK_TEXT_FIELD = 2,
  WK_LIST = 3,
  WK_SCROLL_BAR = 4,
  WK_ICON_BUTTON = 5,
};

enum : uint16_t {
  WG_HORIZONTAL = 0x01,
  WG_SELECTABLE = 0x02,
  WG_MONOSPACE = 0x04,
};

struct Widget {
  uint16_t kind;
  uint16_t flags;
  int16_t x, y;
  uint16_t width;
  uint16_t height;
  char* text;
  uint8_t* icon;
  char** items;
  char** far_items;  // array and rows on the far heap
  uint16_t value;
  uint16_t top;
  uint8_t colour;
  uint16_t count;
  int16_t reselected;  // list: reselected row; scroll bar: linked widget
  uint16_t* value_out;
  int16_t selected;
};

// The scroll bar's name for the shared slot.
inline int16_t& linked_widget(Widget& w) { return w.reselected; }

struct HitZone {
  uint16_t x1, y1, x2, y2;
  uint16_t widget;
};
