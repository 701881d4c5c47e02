// The text viewer: a read-only window that shows a whole text file, one
// file line per list row, with a vertical and a horizontal scroll bar and
// buttons that switch between the proportional and the fixed-pitch font.
//
// The file is read when the window opens. Every line lives in a far block
// of its own, listed in a far table that the list holds in `far_items`, so
// files larger than the near data segment can be shown; window_destroy
// releases them with the list.
#pragma once
#include <cstdint>

struct DosFile;
struct Widget;
struct Window;

// A file with more LF bytes than this is not loaded.
enum : uint32_t { MAX_VIEW_LINES = 16000 };

// Widget indices, in creation order.
enum : uint16_t {
  VIEWER_W_TEXT = 0,
  VIEWER_W_VERTICAL_BAR = 1,
  VIEWER_W_HORIZONTAL_BAR = 2,
  VIEWER_W_MONOSPACE = 3,
  VIEWER_W_NORMAL = 4,
};

// Control codes. The viewer has no labels, so each is its widget's index.
enum : int16_t {
  VIEWER_TEXT = VIEWER_W_TEXT,
  VIEWER_VERTICAL_BAR = VIEWER_W_VERTICAL_BAR,
  VIEWER_HORIZONTAL_BAR = VIEWER_W_HORIZONTAL_BAR,
  VIEWER_MONOSPACE = VIEWER_W_MONOSPACE,
  VIEWER_NORMAL = VIEWER_W_NORMAL,
};

// The title buffer: "%s - Text viewer" with an 8.3 name.
enum : uint16_t { VIEWER_TITLE_SIZE = 32 };

// A viewer for the file at `path` (none: an empty viewer) titled after the
// entry `name`, active and drawn. A file that cannot be shown leaves the
// window open and empty after "Too big file!". None when the window or a
// control cannot be made ("Not enough memory." shown).
Window* viewer_open(const char* name, const char* path);
// Reads the file into the list's line table in text mode (CR dropped, Ctrl-Z
// ends the text). False when the file cannot be opened, has too many lines
// or far memory runs out; the list is then left without a table.
bool viewer_load(const char* path, Widget* list, Window* window);
// The number of LF bytes up to the end of the text; the file is rewound.
uint32_t count_lines(DosFile* file);
// Fits the list and the bars to the window's size and sets the vertical
// bar's maximum from the number of lines.
void viewer_relayout(Window* window);
int16_t viewer_handler(Window* window, int16_t code, int16_t* key);
// Reads the scan code of an extended key and scrolls by it.
void viewer_scroll_key(Window* window);
