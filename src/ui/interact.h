// What widgets do when they are pressed or edited: the press on a hit zone
// (buttons, lists, scroll bars), the modal one-line text editor and the
// modal popup menu of a window's system-menu entries.
//
// No widget reacts to keys by itself: each window handler maps its own keys
// to its controls and decides which field to edit.
#pragma once
#include <cstdint>

#include "ui/widget.h"

struct Window;

enum : int16_t { ZONE_NONE = -1 };

// Called with the left button down and the pointer inside the window.
// Handles the press for the zone's widget and returns the zone index that
// still holds the pointer when it is over, or ZONE_NONE.
int16_t zone_press(Window* window);
// Row selection of the list of zone `zone`; waits for the release.
void list_click(Window* window, uint16_t zone);
// Arrow, page and thumb actions of the scroll bar of zone `zone`.
void scroll_bar_click(Window* window, uint16_t zone);

// The five regions of a scroll bar along its axis, in the order tested.
enum ScrollRegion : uint8_t {
  SCROLL_LESS_ARROW = 0,  // upper / left arrow box
  SCROLL_PAGE_LESS = 1,   // track before the thumb
  SCROLL_THUMB = 2,
  SCROLL_PAGE_MORE = 3,   // track after the thumb (all the track when maximum is 0)
  SCROLL_MORE_ARROW = 4,  // lower / right arrow box
};
// Which region the pointer coordinate p falls in, for a bar whose zone runs
// from `start` to `end` (exclusive) along its axis, in screen pixels.
ScrollRegion scroll_bar_region(const Widget& bar, int16_t start, int16_t end, int16_t p);
// The thumb's offset into the track: (length - 12) * value / maximum.
uint16_t scroll_thumb_offset(const Widget& bar);
// A page: the track's length in rows of char_height + 2.
uint16_t scroll_page(const Widget& bar);

// --- Text-field editor -----------------------------------------------------
enum : int16_t { EDIT_ESC = 0, EDIT_ENTER = 1, EDIT_TAB = 2, EDIT_CONTINUE = -1 };

// The editor's state between keys.
struct EditState {
  char* buffer;       // the field's text
  uint16_t capacity;  // bytes, terminator included
  uint16_t length;
  uint16_t caret;     // characters before the caret
  uint16_t view;      // first character shown
};
// Applies one key to the buffer, the caret and the view (not the view's
// follow-the-caret step, which depends on the drawing). `extended` says that
// `key` is a scan code. Returns EDIT_CONTINUE or the ending result.
int16_t edit_apply_key(EditState& state, uint8_t key, bool extended);
// Runs the editor on text field `index` until Esc, Enter or Tab. The text
// stays in the buffer whatever the result. Without a mouse the caret starts
// at the end of the text, else under the pointer.
int16_t edit_text_field(Window* window, uint16_t index);

// --- Popup menu --------------------------------------------------------------
enum : int16_t { MENU_CANCELLED = -1, MENU_OUTSIDE = -2, MENU_NO_PRESS = 0 };
enum : int16_t { MENU_WIDTH = 100 };

// The window's system menu under its title bar. Returns the chosen entry's
// number counted from 1, MENU_CANCELLED for Esc or MENU_OUTSIDE for a press
// or release outside it. The caller repaints afterwards.
int16_t popup_menu(Window* window);
// The menu with row s highlighted, and the pressed system-menu box.
void draw_menu(const Window* window, int16_t s);
void draw_menu_row(int16_t x, int16_t y, const char* text, bool highlighted);
// Follows one mouse press on the menu: MENU_NO_PRESS when the left button is
// not down, else the row number from 1 or MENU_OUTSIDE.
int16_t menu_track(Window* window, int16_t mx, int16_t my, uint8_t rows);
