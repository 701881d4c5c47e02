// The widget record, its six kinds and hit zones.
#pragma once
#include <cstdint>

#include "platform/memory.h"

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
  // Array and rows on the far heap; a row is held by its linear address,
  // the 4 bytes a far pointer takes (far_row gives the row).
  LinearAddress* far_items;
  uint16_t value;
  uint16_t top;
  uint8_t colour;
  uint16_t count;
  int16_t reselected;  // list: reselected row; scroll bar: linked widget
  uint16_t* value_out;
  int16_t selected;
};

// Row i of a list's far table.
inline char* far_row(const Widget& w, uint32_t i) {
  return static_cast<char*>(linear_pointer(w.far_items[i]));
}

// The scroll bar's name for the shared slot.
inline int16_t& linked_widget(Widget& w) { return w.reselected; }

struct HitZone {
  uint16_t x1, y1, x2, y2;
  uint16_t widget;
};

// --- Creation ------------------------------------------------------------
// Each constructor allocates a zeroed widget, fills it, appends it to the
// window and (except labels) adds its hit zone. Strings are copied, except
// list rows, which the list takes over. On any failure the result is null
// and the window is exactly as before the call; nothing is leaked and list
// rows stay the caller's.
Widget* add_label(Window* window, int16_t x, int16_t y, const char* text, uint8_t colour);
Widget* add_button(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height,
                   const char* caption, uint8_t colour);
// `capacity` counts the terminator. An initial text that does not fit is cut
// to capacity - 1 characters; with capacity 0 there is no buffer at all.
Widget* add_text_field(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height,
                       const char* initial, uint16_t capacity);
// `items` (may be null) is copied into a new array of `count` entries; the
// strings themselves are taken over on success.
Widget* add_list(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height,
                 char** items, uint16_t count);
// add_scroll_bar's `horizontal` argument (only bit 0 counts).
enum : uint8_t { BAR_VERTICAL = 0, BAR_HORIZONTAL = 1 };
// `length` is the track's length; `linked` the index of a widget redrawn
// after every change of the value (-1 none); `value_out` receives the value.
Widget* add_scroll_bar(Window* window, int16_t x, int16_t y, uint8_t horizontal, uint16_t length,
                       uint16_t maximum, int16_t linked, uint16_t* value_out);
// A 68 x 39 box with the icon read from `icon_path`; null when it cannot be
// read.
Widget* add_icon_button(Window* window, int16_t x, int16_t y, const char* label,
                        const char* icon_path);

// Grows the widget array by one and stores `widget` last; false (nothing
// changed) when memory is short.
bool append_widget(Window* window, Widget* widget);
// Adds the hit zone of the widget appended last; the rectangle is given in
// client coordinates. False (nothing changed) when memory is short.
bool add_zone(Window* window, int16_t x, int16_t y, uint16_t width, uint16_t height);
// Rewrites every zone's rectangle from its widget's current geometry after
// an application moved or resized widgets. Allocates nothing.
void relayout_zones(Window* window);

// Frees what a widget owns (rows and their array, ordinary rows before far
// ones, then text and icon) and the record. Lives with window_destroy.
void free_widget(Widget* widget);

// Paints widget `index` of the window over whatever is there. Does not
// touch the mouse cursor.
void draw_widget(const Window* window, uint16_t index);
