// The text viewer. The list holds the text: `far_items` is the line table,
// `top` the first line shown and `value` the columns skipped at the left.
// Both scroll bars write their value straight into those fields and redraw
// the list, so the mouse scrolls without the handler; the keys go through
// viewer_scroll_key, which keeps the bars' values in step with the list.
#include "fileman/viewer.h"

#include <cstdio>
#include <cstring>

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

// The file is read in blocks of its raw bytes, and the text-mode rules
// applied here: every CR is dropped and a Ctrl-Z ends the text. Positions
// count raw bytes, as in the file.
constexpr size_t BLOCK = 4096;
constexpr char CTRL_Z = 0x1A;

// One block of the file, where it lies in it, and what the text rules need
// of it: where a Ctrl-Z stops the text, and whether it holds a CR at all.
struct Block {
  DosFile* file;
  long start = 0;        // the file offset of bytes[0]
  size_t size = 0;       // how many bytes were read there
  size_t text = 0;       // how many of them come before a Ctrl-Z
  bool has_cr = false;
  char bytes[BLOCK];

  // Makes `offset` lie in the block unless the file ends there; false at
  // the end.
  bool reach(long offset) {
    if (offset >= start && offset < start + static_cast<long>(size)) return true;
    if (offset != start + static_cast<long>(size) && dos_fseek(file, offset, 0) != 0) return false;
    start = offset;
    size = dos_fread(bytes, 1, BLOCK, file);
    const auto* z = static_cast<const char*>(std::memchr(bytes, CTRL_Z, size));
    text = z ? static_cast<size_t>(z - bytes) : size;
    has_cr = std::memchr(bytes, '\r', text) != nullptr;
    return size > 0;
  }
  long end() const { return start + static_cast<long>(size); }
  const char* at(long offset) const { return bytes + (offset - start); }
};

// The end of the line that starts at `p`: the position after its LF, or
// that of the Ctrl-Z or the end of the file that ends the text (`last`).
long line_end(Block& b, long p, bool* last) {
  for (long at = p;; at = b.end()) {
    if (!b.reach(at)) {
      *last = true;
      return at;
    }
    const char* from = b.at(at);
    const char* text_end = b.bytes + b.text;
    if (const auto* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(text_end - from)))) {
      *last = false;
      return b.start + (lf - b.bytes) + 1;
    }
    if (b.text < b.size) {
      *last = true;
      return b.start + static_cast<long>(b.text);
    }
  }
}

// Copies the text of [p, q) into `out` without its CRs; the count copied.
size_t copy_text(Block& b, long p, long q, char* out) {
  size_t n = 0;
  for (long at = p; at < q && b.reach(at); at = b.end()) {
    const char* from = b.at(at);
    const char* to = q < b.end() ? b.at(q) : b.bytes + b.size;
    if (!b.has_cr) {
      std::memcpy(out + n, from, static_cast<size_t>(to - from));
      n += static_cast<size_t>(to - from);
      continue;
    }
    for (const char* cr; from < to; from = cr + 1) {
      cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(to - from)));
      if (!cr) cr = to;
      std::memcpy(out + n, from, static_cast<size_t>(cr - from));
      n += static_cast<size_t>(cr - from);
    }
  }
  return n;
}

// One far block per line, of the line's raw size plus one: room for its
// characters and the terminator. `lines` is the table's length; a file that
// grew since it was counted stops there.
bool read_lines(DosFile* file, Widget& list, uint32_t lines) {
  Block b{file};
  long p = 0;
  for (uint32_t i = 0; i < lines; ++i) {
    bool last = false;
    const long q = line_end(b, p, &last);
    const long size = q - p + 1;
    char* block = static_cast<char*>(far_alloc(static_cast<size_t>(size)));
    if (!block) {
      release_lines(list, i);
      return false;
    }
    list.far_items[i] = linear_address(block);
    block[copy_text(b, p, last ? q : q - 1, block)] = '\0';  // the LF is not stored
    if (last) break;
    p = q;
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
  DosFile* file = dos_fopen(path, "rb");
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
  char bytes[BLOCK];
  for (size_t got; (got = dos_fread(bytes, 1, sizeof bytes, file)) > 0;) {
    const auto* z = static_cast<const char*>(std::memchr(bytes, CTRL_Z, got));
    const char* end = z ? z : bytes + got;
    for (const char* lf = bytes; (lf = static_cast<const char*>(std::memchr(lf, '\n', static_cast<size_t>(end - lf))));
         ++lf)
      ++n;
    if (z) break;
  }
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
