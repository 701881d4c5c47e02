// The file manager window: its controls, its handler and the directory
// listing, one page at a time.
//
// The window holds nothing but what it shows. The list's slot table has one
// entry per visible row, each empty or an ENTRY_SIZE block with a name; the
// scroll bar's value is the page position (matching entries skipped before
// the first row) and its count the largest position. Every page change reads
// the directory twice: once to count all matches, once to copy the page.
// The operations behind the buttons are in fileops, fileinfo and assoc.
#include "fileman/fileman.h"

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "fileman/assoc.h"
#include "fileman/fileinfo.h"
#include "fileman/fileops.h"
#include "gfx/mouse.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/interact.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

uint8_t fs_changed = 0;

namespace {

enum : uint8_t { FLOPPY_ATTEMPTS = 4 };

// A control code that no step of the handler and no command answers: what
// the code becomes once the handler has acted on it.
enum : int16_t { FM_HANDLED = -1 };

const char kTitle[] = "File Manager";

struct Hotkey {
  int16_t key;
  int16_t code;
};
// Letters are matched in lower case.
const Hotkey kHotkeys[] = {
    {'d', FM_DIR_FIELD},  {'f', FM_PATTERN_FIELD}, {13, FM_OPEN},      {'v', FM_VIEW},
    {3, FM_COPY},         {24, FM_CUT},            {22, FM_PASTE},     {'i', FM_FILE_INFO},
    {'c', FM_CREATE_DIR}, {'n', FM_RENAME},        {'o', FM_DRIVE_INFO},
};

Widget& list_of(Window* w) { return *w->widgets[FM_W_LIST]; }
Widget& bar_of(Window* w) { return *w->widgets[FM_W_SCROLL]; }
char* dir_of(Window* w) { return w->widgets[FM_W_DIR]->text; }
char* pattern_of(Window* w) { return w->widgets[FM_W_PATTERN]->text; }

uint8_t activity(const Window* w) {
  return active_window >= 0 && active_window < window_count && window_list[active_window] == w
             ? ACTIVE
             : INACTIVE;
}

uint16_t visible_rows(Window* w) { return fm_slots_for(list_of(w).height); }

// The name in the selected row's slot, or none.
char* selected_entry(Window* w) {
  Widget& list = list_of(w);
  if (list.selected < 0 || static_cast<uint16_t>(list.selected) >= list.count || !list.items)
    return nullptr;
  return list.items[list.selected];
}

void release_slots(Widget& list) {
  if (!list.items) return;
  for (uint16_t i = 0; i < list.count; ++i) {
    mem_free(list.items[i]);
    list.items[i] = nullptr;
  }
}

// A zeroed slot table for `slots` rows; none when memory is short.
char** new_slot_table(uint16_t slots) {
  const size_t bytes = static_cast<size_t>(slots) * sizeof(char*);
  return static_cast<char**>(mem_calloc(bytes ? bytes : 1));
}

int16_t hotkey_code(int16_t key, int16_t code) {
  if (key >= 'A' && key <= 'Z') key = static_cast<int16_t>(key + ('a' - 'A'));
  for (const Hotkey& h : kHotkeys)
    if (h.key == key) return h.code;
  return code;
}

// One step down: true when the selection or the page position moved.
bool step_down(Window* w) {
  Widget& list = list_of(w);
  Widget& bar = bar_of(w);
  const uint16_t rows = visible_rows(w);
  if (rows == 0) return false;
  const int16_t next = static_cast<int16_t>(list.selected + 1);
  if (next < static_cast<int16_t>(rows)) {
    list.selected = next;
    return true;
  }
  if (bar.value >= bar.count) return false;
  list.selected = static_cast<int16_t>(rows - 1);
  ++bar.value;
  return true;
}

void step_up(Window* w) {
  Widget& list = list_of(w);
  Widget& bar = bar_of(w);
  if (list.selected > 0)
    --list.selected;
  else if (bar.value > 0)
    --bar.value;
}

bool add_controls(Window* w) {
  const uint16_t h = static_cast<uint16_t>(char_height + 2);
  const uint8_t c = settings.text_colour;
  const uint16_t slots = fm_slots_for(100);
  if (!add_text_field(w, 70, 3, 170, h, "\\", FM_DIR_CAPACITY) ||
      !add_text_field(w, 70, 23, 170, h, "*.*", FM_PATTERN_CAPACITY) ||
      !add_label(w, 10, 3, "\x11" "Directory:", c) ||
      !add_label(w, 10, 23, "\x11" "File names:", c))
    return false;
  char** table = new_slot_table(slots);
  if (!table) return false;
  Widget* list = add_list(w, 10, 43, 150, 100, table, slots);
  mem_free(table);  // the list keeps its own copy of the (empty) table
  if (!list) return false;
  return add_scroll_bar(w, 161, 43, BAR_VERTICAL, 74, 0, -1, nullptr) &&
         add_button(w, 180, 43, 60, h, "Open", c) &&
         add_button(w, 180, 63, 60, h, "\x11View", c) &&
         add_button(w, 180, 83, 60, h, "Copy", c) &&
         add_button(w, 180, 103, 60, h, "Cut", c) &&
         add_button(w, 180, 123, 60, h, "Paste", c) &&
         add_button(w, 180, 143, 60, h, "Delete", c) &&
         add_button(w, 10, 148, 60, h, "File \x11info", c) &&
         add_button(w, 10, 168, 133, h, "\x11" "Create directory", c) &&
         add_button(w, 180, 163, 60, h, "Re\x11name", c) &&
         add_button(w, 75, 148, 68, h, "Drive inf\x11o", c);
}

// Back to the first page with nothing selected, and re-read.
void restart_listing(Window* w) {
  bar_of(w).value = 0;
  list_of(w).selected = -1;
  fm_refresh(w);
}

// True for a directory text such as DATA\ or C:DATA\, which names a place
// from the current directory.
bool is_relative(const char* dir) {
  const char* rest = (dir[0] != '\0' && dir[1] == ':') ? dir + 2 : dir;
  return rest[0] != '\\' && rest[0] != '/';
}

// Open or View: runs what fm_open_entry hands back. The launcher enters the
// directory before it starts the program, so a path under a relative
// directory text is made absolute first, or it would be resolved twice.
int16_t open_selected(Window* w, int16_t code, const char* entry, const char* path) {
  char* dir = dir_of(w);
  char full[ABSOLUTE_PATH_SIZE];
  const char* start = is_relative(dir) && absolute_path(path, full) ? full : path;
  const int16_t r = fm_open_entry(dir, entry, code == FM_VIEW ? FM_VIEWING : FM_OPENING);
  switch (r) {
    case OPEN_DIR_ENTERED: {
      const CursorCover cover = cursor_cover_window(w);
      draw_widget(w, FM_W_DIR);
      restart_listing(w);
      cursor_uncover(cover);
      return FM_HANDLED;
    }
    case OPEN_RUN_PROGRAM:
      run_program(dir, start, nullptr, LAUNCH_NO_WAIT);
      break;
    case OPEN_RUN_BATCH:
      run_command(dir, start);
      break;
    default:
      break;
  }
  return code;
}

}  // namespace

uint16_t fm_slots_for(uint16_t height) {
  return static_cast<uint16_t>(height / static_cast<uint16_t>(char_height + 2));
}

uint8_t* fm_awaiting_refresh(Window* window) {
  return static_cast<uint8_t*>(window->user_data);
}

Window* fm_open() {
  Window* w = window_create(-1, -1, FM_WIDTH, FM_HEIGHT, kTitle, MAXIMIZABLE, MINIMIZABLE,
                            "ICONS/FILEMAN.ICO", fm_handler);
  if (!w) return nullptr;  // window_create has said so
  w->user_data = mem_calloc(1);
  if (!w->user_data || !add_controls(w) ||
      !fm_fill_list(w, dir_of(w), pattern_of(w), 0, list_of(w).count)) {
    window_destroy(w);
    show_out_of_memory();
    return nullptr;
  }
  draw_window(w, ACTIVE, DRAW_CLIENT);
  return w;
}

int16_t fm_key_to_code(int16_t key, Window* window, int16_t code) {
  if (key == KEY_EXTENDED) {
    const uint8_t scan = read_key();
    Widget& bar = bar_of(window);
    switch (scan) {
      case SCAN_DEL:
        return FM_DELETE;
      case SCAN_PGDN:
        for (uint16_t i = visible_rows(window); i > 0 && step_down(window); --i) {
        }
        return FM_REFRESH;
      case SCAN_DOWN:
        step_down(window);
        return FM_REFRESH;
      case SCAN_PGUP: {
        const uint16_t rows = visible_rows(window);
        bar.value = bar.value > rows ? static_cast<uint16_t>(bar.value - rows) : 0;
        return FM_REFRESH;
      }
      case SCAN_UP:
        step_up(window);
        return FM_REFRESH;
      case SCAN_F5:
        *fm_awaiting_refresh(window) = 1;
        fs_changed = 1;
        break;
      case SCAN_ALT_T:
        return FM_PROMPT;
      default:
        break;
    }
    return code;  // the plain-key table has nothing for the key word 0
  }
  return hotkey_code(key, code);
}

namespace {

// The steps of fm_handler, in the order it takes them.

// A new size lays the controls out again; either way the page may need
// re-reading. False when the window could not be laid out and is gone.
bool follow_reshape(Window* window, int16_t code) {
  if (window->flags & WF_RESHAPED) {
    if (!fm_relayout(window)) return false;
    if (window->flags & WF_MAXIMIZED) {
      draw_window(window, activity(window), DRAW_CLIENT);
    } else {
      redraw_all();
      redraw_requested = false;
    }
    window->flags = static_cast<uint8_t>(window->flags & ~WF_RESHAPED);
    fm_refresh(window);
  } else if (code == FM_REFRESH) {
    fm_refresh(window);
  }
  return true;
}

// The fields: a confirmed edit starts the listing over.
int16_t edit_field(Window* window, int16_t code) {
  if (code != FM_DIR_FIELD && code != FM_PATTERN_FIELD) return code;
  const int16_t r = edit_text_field(window, code == FM_DIR_FIELD ? FM_W_DIR : FM_W_PATTERN);
  if (r != EDIT_ENTER && r != EDIT_TAB) return code;
  bar_of(window).value = 0;
  const CursorCover cover = cursor_cover_window(window);
  draw_widget(window, FM_W_SCROLL);
  list_of(window).selected = -1;
  fm_refresh(window);
  cursor_uncover(cover);
  return FM_HANDLED;
}

// A click on the row already selected opens it.
int16_t open_on_reselect(Window* window, int16_t code) {
  Widget& list = list_of(window);
  if (code != FM_LIST || list.reselected != list.selected) return code;
  list.reselected = -1;
  return FM_OPEN;
}

// Open and View, the clipboard, Paste and Delete, information on the
// entry, and a new directory.
int16_t entry_commands(Window* window, int16_t code) {
  char* entry = selected_entry(window);
  char* dir = dir_of(window);
  char path[FM_PATH_SIZE] = "";
  if (entry && (code == FM_OPEN || code == FM_VIEW || code == FM_FILE_INFO))
    std::snprintf(path, sizeof path, "%s%s", dir, entry);
  if (entry && (code == FM_OPEN || code == FM_VIEW)) code = open_selected(window, code, entry, path);
  if (entry && (code == FM_COPY || code == FM_CUT))
    clipboard_set(dir, entry, code == FM_COPY ? CLIP_COPY : CLIP_CUT);
  if (code == FM_PASTE) {
    code = FM_HANDLED;
    fm_paste(dir);
    fm_refresh(window);
  }
  if (code == FM_DELETE) {
    if (entry) fm_delete(dir, entry);
    code = FM_HANDLED;
    fm_refresh(window);
  }
  if (entry && code == FM_FILE_INFO) file_info_open(dir, entry, path);
  if (code == FM_CREATE_DIR) {
    mkdir_open(dir);
    *fm_awaiting_refresh(window) = 1;
  }
  return code;
}

// A change made by a dialog this window opened (or F5) re-reads the page;
// only the first marked window the loop reaches does, once.
void refresh_after_change(Window* window) {
  uint8_t* awaiting = fm_awaiting_refresh(window);
  if (fs_changed == 1 && *awaiting == 1) {
    fs_changed = 0;
    *awaiting = 0;
    fm_refresh(window);
  }
}

// Rename, drive information and the command prompt. A re-read before has
// replaced the page's blocks, so the entry is looked up again.
void late_commands(Window* window, int16_t code) {
  char* entry = selected_entry(window);
  char* dir = dir_of(window);
  if (entry && code == FM_RENAME) {
    rename_open(dir, entry);
    *fm_awaiting_refresh(window) = 1;
  }
  if (code == FM_DRIVE_INFO) drive_info_open(dir);
  if (code == FM_PROMPT) run_program(dir, "COMMAND.COM", nullptr, LAUNCH_NO_WAIT);
}

}  // namespace

int16_t fm_handler(Window* window, int16_t code, int16_t* key) {
  if (key && *key != KEY_NONE) {
    code = fm_key_to_code(*key, window, code);
    *key = KEY_NONE;
  }
  if (!follow_reshape(window, code)) return HANDLER_DESTROYED;
  code = edit_field(window, code);
  code = open_on_reselect(window, code);
  code = entry_commands(window, code);
  refresh_after_change(window);
  late_commands(window, code);
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

bool fm_relayout(Window* window) {
  const int16_t W = window->width;
  const int16_t H = window->height;
  Widget** c = window->widgets;
  c[FM_W_DIR]->width = static_cast<uint16_t>(W - 80);
  c[FM_W_PATTERN]->width = static_cast<uint16_t>(W - 80);

  Widget& list = *c[FM_W_LIST];
  const uint16_t height = static_cast<uint16_t>(H - 90);
  const uint16_t slots = fm_slots_for(height);
  char** table = new_slot_table(slots);
  if (!table) {
    window_destroy(window);
    show_out_of_memory();
    return false;
  }
  release_slots(list);
  mem_free(list.items);
  list.items = table;
  list.count = slots;
  list.width = static_cast<uint16_t>(W - 100);
  list.height = height;
  list.selected = -1;

  c[FM_W_SCROLL]->x = static_cast<int16_t>(W - 89);
  c[FM_W_SCROLL]->width = static_cast<uint16_t>(H - 116);
  const uint16_t right_column[] = {FM_W_OPEN,  FM_W_VIEW,   FM_W_COPY,  FM_W_CUT,
                                   FM_W_PASTE, FM_W_DELETE, FM_W_RENAME};
  for (uint16_t i : right_column) c[i]->x = static_cast<int16_t>(W - 70);
  c[FM_W_FILE_INFO]->y = static_cast<int16_t>(H - 42);
  c[FM_W_DRIVE_INFO]->y = static_cast<int16_t>(H - 42);
  c[FM_W_CREATE_DIR]->y = static_cast<int16_t>(H - 22);
  relayout_zones(window);
  return true;
}

void fm_refresh(Window* window) {
  const CursorCover cover = cursor_cover_window(window);
  const char* dir = dir_of(window);
  fm_set_title(window, dir);
  if (dir[0] != '\\' && !drive_readable(static_cast<uint8_t>(dir[0] - 'A'))) {
    show_error("Cannot read from floppy!");
  } else {
    fm_fill_list(window, dir, pattern_of(window), bar_of(window).value, list_of(window).count);
  }
  // A cursor outside the window keeps its save-under, which nothing here
  // has painted over; one over it is saved again by the uncover.
  cursor_uncover(cover);
}

void fm_set_title(Window* window, const char* dir) {
  const size_t size = std::strlen(dir) + 16;
  char* title = static_cast<char*>(mem_realloc(window->title, size));
  if (title) {
    window->title = title;
    std::snprintf(title, size, "%s - %s", dir, kTitle);
  }
  draw_window(window, activity(window), DRAW_TITLE);
}

bool fm_fill_list(Window* window, const char* dir, const char* pattern, uint16_t position,
                  uint16_t slots) {
  Widget& list = list_of(window);
  Widget& bar = bar_of(window);
  release_slots(list);
  const int32_t total = fm_read_dir(dir, pattern, nullptr, 0, 65535);
  bar.count = total > slots ? static_cast<uint16_t>(total - slots) : 0;
  draw_widget(window, FM_W_SCROLL);
  if (fm_read_dir(dir, pattern, list.items, position, slots) < 0) return false;
  draw_widget(window, FM_W_LIST);
  return true;
}

int32_t fm_read_dir(const char* dir, const char* pattern, char** slots, uint16_t skip,
                    uint16_t count) {
  char search[FM_SEARCH_SIZE];
  std::snprintf(search, sizeof search, "%s%s", dir, pattern);
  FindRecord record;
  FindRecord* previous = dos_get_dta();
  dos_set_dta(&record);
  const int32_t last = static_cast<int32_t>(skip) + count;
  int32_t n = 0;
  int32_t result = 0;
  for (uint16_t err = dos_find_first(search, ATTR_DIRECTORY); err == 0; err = dos_find_next()) {
    if (++n > last) {
      n = last;
      break;
    }
    if (n <= skip || !slots) continue;
    char* block = static_cast<char*>(mem_alloc(ENTRY_SIZE));
    if (!block) {
      result = -1;
      break;
    }
    slots[n - skip - 1] = block;
    char path[FM_PATH_SIZE];
    std::snprintf(path, sizeof path, "%s%s", dir, record.name);
    uint16_t attributes = record.attributes;
    if (dos_get_attributes(path, &attributes) != 0) attributes = record.attributes;
    std::snprintf(block, ENTRY_SIZE, (attributes & ATTR_DIRECTORY) ? "%s\\" : "%s", record.name);
  }
  dos_set_dta(previous);
  if (result < 0) return result;
  return n > skip ? n - skip : 0;
}

void fm_enter_dir(char* dir, const char* entry) {
  const size_t length = std::strlen(dir);
  if (entry[0] != '.') {
    if (length + std::strlen(entry) < FM_DIR_CAPACITY) std::strcat(dir, entry);
    return;
  }
  if (entry[1] != '.') return;  // "." is the directory itself
  // "..": cut after the backslash before the last component. A text with no
  // such backslash (a root, or a relative text) stays as it is.
  for (size_t i = length >= 3 ? length - 2 : 0; i-- > 0;) {
    if (dir[i] == '\\') {
      dir[i + 1] = '\0';
      return;
    }
  }
}

bool drive_readable(uint8_t drive) {
  if (drive > 31) drive = static_cast<uint8_t>(drive - 32);
  if (drive > 1) return true;
  void* buffer = far_alloc_dos(FM_SECTOR_SIZE);  // the BIOS reads into it
  if (!buffer) return true;
  uint8_t status = 1;
  for (uint8_t attempt = 0; attempt < FLOPPY_ATTEMPTS && status != 0; ++attempt)
    status = int13_read_sector(drive, 0, 0, 1, buffer);
  far_free(buffer);
  return status == 0;
}
