// The text viewer. The list holds the text: `far_items` is the line table,
// `top` the first line shown and `value` the columns skipped at the left.
// Both scroll bars write their value straight into those fields and redraw
// the list, so the mouse scrolls without the handler; the keys go through
// viewer_scroll_key, which keeps the bars' values in step with the list.
#include "fileman/viewer.h"

#include <cstdio>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

// The geometry at the creation size; viewer_relayout derives the rest.
enum : int16_t {
  WIDTH = 300,
  HEIGHT = 190,
  LIST_X = 10,
  LIST_Y = 32,
  LIST_WIDTH_MARGIN = 25,   // list width = window width - 25
  LIST_HEIGHT_MARGIN = 65,  // list height = client height - 65
  ARROWS = 26,              // a bar's track is its list's side less both arrow boxes
};
enum : uint16_t { COLUMN_LIMIT = 65535, HORIZONTAL_MAXIMUM = 64000 };

Widget& widget(Window* w, uint16_t index) { return *w->widgets[index]; }

uint16_t visible_rows(const Widget& list) {
  return static_cast<uint16_t>(list.height / (char_height + 2));
}

bool add_controls(Window* w) {
  const uint16_t h = static_cast<uint16_t>(char_height + 2);
  const uint8_t c = settings.text_colour;
  const uint16_t list_width = WIDTH - LIST_WIDTH_MARGIN;
  const uint16_t list_height = HEIGHT - LIST_HEIGHT_MARGIN;
  Widget* list = add_list(w, LIST_X, LIST_Y, list_width, list_height, nullptr, 0);
  if (!list) return false;
  list->flags = static_cast<uint16_t>(list->flags & ~WG_SELECTABLE);
  return add_scroll_bar(w, static_cast<int16_t>(LIST_X + list_width + 1), LIST_Y, BAR_VERTICAL,
                        static_cast<uint16_t>(list_height - ARROWS), 0, VIEWER_W_TEXT,
                        &list->top) &&
         add_scroll_bar(w, LIST_X, static_cast<int16_t>(LIST_Y + list_height + 1), BAR_HORIZONTAL,
                        static_cast<uint16_t>(list_width - ARROWS), HORIZONTAL_MAXIMUM,
                        VIEWER_W_TEXT, &list->value) &&
         add_button(w, 10, 10, 120, h, "\x11Monospace font", c) &&
         add_button(w, 132, 10, 100, h, "\x11Normal font", c);
}

// Releases lines `count` - 1 down to 0 and the table, leaving the list
// empty.
void release_lines(Widget& list, uint32_t count) {
  while (count > 0) far_free(far_row(list, --count));
  far_free(list.far_items);
  list.far_items = nullptr;
  list.count = 0;
}

// Reads bytes up to and including an LF, or to the end; the last byte read.
int skip_line(DosFile* file) {
  int c;
  do c = dos_fgetc(file);
  while (c != '\n' && c != DOS_EOF);
  return c;
}

// Copies the line at the current position into `block` (room for `size`
// bytes), without its LF; the last byte read.
int copy_line(DosFile* file, char* block, long size) {
  long n = 0;
  int c;
  while ((c = dos_fgetc(file)) != DOS_EOF && c != '\n')
    if (n < size - 1) block[n++] = static_cast<char>(c);
  block[n] = '\0';
  return c;
}

// One far block per line, measured by a first read and filled by a second.
// `lines` is the table's length; a file that grew since it was counted
// stops there.
bool read_lines(DosFile* file, Widget& list, uint32_t lines) {
  for (uint32_t i = 0; i < lines; ++i) {
    const long p = dos_ftell(file);
    const int end = skip_line(file);
    const long q = dos_ftell(file);
    const long size = q > p ? q - p + 1 : 1;
    char* block = static_cast<char*>(far_alloc(static_cast<size_t>(size)));
    if (!block) {
      release_lines(list, i);
      return false;
    }
    list.far_items[i] = linear_address(block);
    dos_fseek(file, p, 0);
    if (copy_line(file, block, size) == DOS_EOF || end == DOS_EOF) break;
  }
  return true;
}

void scroll_down(Widget& list, Widget& bar) {
  if (bar.value < bar.count) bar.value = ++list.top;
}
void scroll_up(Widget& list, Widget& bar) {
  if (bar.value > 0) bar.value = --list.top;
}
void scroll_left(Widget& list, Widget& bar) {
  if (bar.value > 0) bar.value = --list.value;
}
// The bar's maximum does not stop the keys; only the 16-bit count does.
void scroll_right(Widget& list, Widget& bar) {
  if (list.value < COLUMN_LIMIT) ++list.value;
  bar.value = list.value;
}

}  // namespace

Window* viewer_open(const char* name, const char* path) {
  char title[VIEWER_TITLE_SIZE];
  std::snprintf(title, sizeof title, "%s - Text viewer", name ? name : "");
  Window* w = window_create(-1, -1, WIDTH, HEIGHT, title, MAXIMIZABLE, MINIMIZABLE, nullptr,
                            viewer_handler);
  if (!w) return nullptr;  // window_create has said why
  if (!add_controls(w)) {
    window_destroy(w);
    show_out_of_memory();
    return nullptr;
  }
  if (path && !viewer_load(path, &widget(w, VIEWER_W_TEXT), w)) show_error("Too big file!");
  draw_window(w, ACTIVE, DRAW_CLIENT);
  return w;
}

bool viewer_load(const char* path, Widget* list, Window* window) {
  DosFile* file = dos_fopen(path, "r");
  if (!file) return false;
  const uint32_t n = count_lines(file);
  if (n > MAX_VIEW_LINES) {
    dos_fclose(file);
    return false;
  }
  if (list->far_items) release_lines(*list, list->count);
  list->far_items = static_cast<LinearAddress*>(far_calloc((n + 1) * sizeof(LinearAddress)));
  if (!list->far_items) {
    show_out_of_memory();
    dos_fclose(file);
    return false;
  }
  list->count = static_cast<uint16_t>(n + 1);
  viewer_relayout(window);
  const bool read = read_lines(file, *list, n + 1);
  dos_fclose(file);
  if (!read) {
    viewer_relayout(window);  // the bar's maximum of the now empty list
    show_out_of_memory();
  }
  return read;
}

uint32_t count_lines(DosFile* file) {
  uint32_t n = 0;
  int c;
  while ((c = dos_fgetc(file)) != DOS_EOF)
    if (c == '\n') ++n;
  dos_rewind(file);
  return n;
}

void viewer_relayout(Window* window) {
  Widget& list = widget(window, VIEWER_W_TEXT);
  Widget& vertical = widget(window, VIEWER_W_VERTICAL_BAR);
  Widget& horizontal = widget(window, VIEWER_W_HORIZONTAL_BAR);
  list.width = static_cast<uint16_t>(window->width - LIST_WIDTH_MARGIN);
  list.height = static_cast<uint16_t>(window->height - LIST_HEIGHT_MARGIN);
  const uint16_t rows = visible_rows(list);
  vertical.x = static_cast<int16_t>(list.x + list.width + 1);
  vertical.width = static_cast<uint16_t>(list.height - ARROWS);
  vertical.count = rows < list.count ? static_cast<uint16_t>(list.count - rows) : 0;
  horizontal.y = static_cast<int16_t>(list.y + list.height + 1);
  horizontal.width = static_cast<uint16_t>(list.width - ARROWS);
  relayout_zones(window);
}

int16_t viewer_handler(Window* window, int16_t code, int16_t* key) {
  if (key && *key != KEY_NONE) {
    if (*key == KEY_EXTENDED) {
      viewer_scroll_key(window);
    } else if (*key == 'M' || *key == 'm') {
      code = VIEWER_MONOSPACE;
    } else if (*key == 'N' || *key == 'n') {
      code = VIEWER_NORMAL;
    }
  }
  if (window->flags & WF_RESHAPED) {
    viewer_relayout(window);
    if (window->flags & WF_MAXIMIZED) {
      draw_window(window, ACTIVE, DRAW_CLIENT);
    } else {
      redraw_all();
      redraw_requested = false;
    }
    cursor_update(CURSOR_SAVE);
    window->flags = static_cast<uint8_t>(window->flags & ~WF_RESHAPED);
  }
  if (code == VIEWER_MONOSPACE && !monospace_font &&
      !load_font(monospace_font_name, monospace_font))
    show_out_of_memory();
  if (code == VIEWER_MONOSPACE || code == VIEWER_NORMAL) {
    Widget& list = widget(window, VIEWER_W_TEXT);
    if (code == VIEWER_MONOSPACE)
      list.flags = static_cast<uint16_t>(list.flags | WG_MONOSPACE);
    else
      list.flags = static_cast<uint16_t>(list.flags & ~WG_MONOSPACE);
    const CursorCover cover = cursor_cover_window(window);
    draw_widget(window, VIEWER_W_TEXT);
    cursor_uncover(cover);
  }
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

void viewer_scroll_key(Window* window) {
  const uint8_t scan = read_key();
  Widget& list = widget(window, VIEWER_W_TEXT);
  Widget& vertical = widget(window, VIEWER_W_VERTICAL_BAR);
  Widget& horizontal = widget(window, VIEWER_W_HORIZONTAL_BAR);
  const uint16_t rows = visible_rows(list);
  const uint16_t columns = static_cast<uint16_t>(list.width / 8);
  switch (scan) {
    case SCAN_UP:
      scroll_up(list, vertical);
      break;
    case SCAN_PGUP:
      for (uint16_t i = 0; i < rows; ++i) scroll_up(list, vertical);
      break;
    case SCAN_LEFT:
      scroll_left(list, horizontal);
      break;
    case SCAN_HOME:
      for (uint16_t i = 0; i < columns; ++i) scroll_left(list, horizontal);
      break;
    case SCAN_RIGHT:
      scroll_right(list, horizontal);
      break;
    case SCAN_END:
      for (uint16_t i = 0; i < columns; ++i) scroll_right(list, horizontal);
      break;
    case SCAN_PGDN:
      for (uint16_t i = 0; i < rows; ++i) scroll_down(list, vertical);
      break;
    default:  // Down, and every other extended key
      scroll_down(list, vertical);
      break;
  }
  const CursorCover cover = cursor_cover_window(window);
  draw_widget(window, VIEWER_W_TEXT);
  draw_widget(window, VIEWER_W_VERTICAL_BAR);
  draw_widget(window, VIEWER_W_HORIZONTAL_BAR);
  cursor_uncover(cover);
}
