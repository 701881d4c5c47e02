// The desktop: four built-in items (Run program, File manager, Control
// panel, Clock) followed by one item per shortcut file DESKTOP\*.lnk, the
// row of minimised windows along the bottom edge, and the keyboard and
// mouse handling of the items.
//
// Items are numbered built-in first (0 .. builtin_count - 1), then the
// shortcuts in load order; selected_item uses that numbering, while
// save_shortcut takes an index among the shortcuts alone.
//
// A shortcut file is one line of six ';'-separated fields without a line
// break: program;label;x;y;use_run_dialog;icon path
// for example TOOLS\EDITOR.EXE;Editor;20;90;0;ICONS\EDITOR.ICO
#pragma once
#include <cstdint>

#include "core/events.h"

// Field capacities of a shortcut, terminator included.
enum : uint16_t {
  SHORTCUT_FILE_NAME_SIZE = 13,  // an 8.3 name
  SHORTCUT_PROGRAM_SIZE = 81,
  SHORTCUT_LABEL_SIZE = 33,
  // x, y and use_run_dialog: room for the widest 16-bit value save_shortcut
  // writes ("-32768"), so a moved item reads back where it was put.
  SHORTCUT_NUMBER_SIZE = 7,
  SHORTCUT_ICON_PATH_SIZE = 81,
};

enum : uint16_t {
  BUILTIN_CAPACITY = 8,      // room in the built-in table
  BUILTIN_ITEMS = 4,         // the items made at start-up
  LIST_ITEM_SIZE = 67,       // list_item's result, terminator included
  ITEM_BOX_WIDTH = 40,       // the framed, clickable box of an item
  ITEM_BOX_HEIGHT = 35,
  ITEM_STEP = 10,            // one Alt+arrow step
};

// The row of minimised windows: slot k at (5 + 70 k, screen_height - 40).
enum : int16_t {
  MIN_ROW_LEFT = 5,
  MIN_ROW_STEP = 70,
  MIN_ROW_SLOT_WIDTH = 68,
  MIN_ROW_SLOT_HEIGHT = 39,
  MIN_ROW_RISE = 40,
};

// The built-in items: Run program, File manager, Control panel, Clock.
enum : uint16_t { ITEM_RUN = 0, ITEM_FILE_MANAGER = 1, ITEM_CONTROL_PANEL = 2, ITEM_CLOCK = 3 };

// A built-in item.
struct DesktopItem {
  uint8_t* icon;  // 100-byte icon block, or none
  char* label;    // heap copy of the label
  int16_t x, y;   // top-left of the icon
};

// A shortcut item: the contents of one .lnk file.
struct ShortcutItem {
  char file_name[SHORTCUT_FILE_NAME_SIZE];  // the file's name in DESKTOP
  char program[SHORTCUT_PROGRAM_SIZE];
  char label[SHORTCUT_LABEL_SIZE];
  int16_t x, y;
  uint8_t* icon;         // 100-byte icon block, or none
  char* icon_path;       // 81-byte heap string as read, or none
  uint8_t use_run_dialog;  // non-zero: open the Run dialog with the program
};

extern DesktopItem* builtin_items;
extern ShortcutItem* shortcut_items;
extern uint16_t builtin_count;   // 4 after start-up; the index of the first shortcut
extern uint16_t shortcut_count;
extern int16_t selected_item;

#define SHORTCUT_PATTERN "DESKTOP\\*.lnk"

// Start-up, after default_icon: the table of built-in items at their start
// places (20 + 60 i, 20). False when memory ran out ("Not enough memory."
// shown; the items made so far stay).
bool init_builtin_items();
// Reads every shortcut file that `pattern` lists (files of DESKTOP) into
// shortcut_items, which must be empty. 1 when all were read, 0 when it had
// to stop for lack of memory (the shortcuts read so far stay).
uint8_t load_shortcuts(const char* pattern = SHORTCUT_PATTERN);
// Writes shortcut `index` (counting shortcuts from 0) back to its file.
// Nothing is reported when the file cannot be written.
void save_shortcut(uint16_t index);
// EV_OPEN_ITEM: opens the selected item.
void open_selected_item();
// Element n (from 0) of a ';'-separated list as a new 67-byte string, or
// none when the list has no element n (or is none, or memory is short:
// "Not enough memory." shown). A longer element is cut at 66 characters.
char* list_item(const char* list, uint16_t n);
// Frees every shortcut and reads the files again; ends the program with
// "Critical out of memory error!" (status 255) when that runs out of memory.
void desktop_reload();

// Drawing: every item of the kind, from the last to the first.
void draw_builtin_items();
void draw_shortcuts();
void draw_minimised_row();

// The number of items and the top-left corner of item i (i < item count).
uint16_t desktop_item_count();
int16_t desktop_item_x(uint16_t item);
int16_t desktop_item_y(uint16_t item);
// The item whose box holds the pointer strictly inside, built-in items
// first, each kind from the last to the first; -1 for none.
int16_t desktop_item_at(int16_t px, int16_t py);

// Arrow keys (48h, 4Bh, 4Dh, 50h): selected_item moves to the nearest item
// in that direction. Other scan codes change nothing. Draws nothing.
void select_neighbour(uint8_t scan);
// Alt+arrow keys (98h, 9Bh, 9Dh, A0h): the selected item moves by 10 pixels
// and a shortcut is written back. Draws nothing.
void move_selected_item(uint8_t scan);
// A left-button press on the desktop: EV_OPEN_ITEM, EV_REDRAW_ALL,
// EV_ITEM_MOVED, or EV_NONE (cursor still hidden) when no item was hit.
EventCode desktop_click();
// Moves an item with the mouse while the left button is held.
void drag_item(uint16_t item);
