// The desktop's items: the four built-in ones, the shortcut files that are
// read at start-up and written back when an item moves, what opening an
// item does, and list_item, which walks ';'-separated lists such as PATH.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/fileman.h"
#include "gfx/icon.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/clock.h"
#include "ui/cpanel.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"
#include "ui/rundlg.h"

DesktopItem* builtin_items = nullptr;
ShortcutItem* shortcut_items = nullptr;
uint16_t builtin_count = 0;
uint16_t shortcut_count = 0;
int16_t selected_item = 0;

namespace {

struct BuiltinSpec {
  const char* label;
  const char* icon_path;
};
const BuiltinSpec builtin_specs[BUILTIN_ITEMS] = {
    {"Run program", "icons/runprmpt.ico"},
    {"File manager", "icons/fileman.ico"},
    {"Control panel", "icons/cpanel.ico"},
    {"Clock", "icons/clock.ico"},
};

enum : int16_t { BUILTIN_LEFT = 20, BUILTIN_STEP = 60, BUILTIN_TOP = 20 };

// Reads one field: characters up to `delimiter` (consumed) or the end of
// the file. What does not fit the buffer is read and dropped, so the next
// field still starts after the delimiter.
void read_field(DosFile* file, char* buffer, uint16_t size, int delimiter) {
  uint16_t n = 0;
  for (int c = dos_fgetc(file); c != DOS_EOF && c != delimiter; c = dos_fgetc(file))
    if (n + 1 < size) buffer[n++] = static_cast<char>(c);
  buffer[n] = '\0';
}

// A decimal number field, converted as atoi does and kept on 16 bits.
int16_t read_number(DosFile* file) {
  char text[SHORTCUT_NUMBER_SIZE];
  read_field(file, text, sizeof text, ';');
  return static_cast<int16_t>(std::atoi(text));
}

void copy_bounded(char* to, const char* from, size_t size) {
  std::snprintf(to, size, "%s", from);
}

// Fills in the icon of a shortcut from its icon path field. An icon file
// that cannot be opened leaves the item without a picture, but the path is
// kept so the file is written back as it was. False when memory ran out
// (nothing of the item stays allocated).
bool load_shortcut_icon(ShortcutItem& item, const char* path) {
  item.icon = nullptr;
  item.icon_path = nullptr;
  if (!path[0]) return true;
  if (DosFile* file = dos_fopen(path, "rb")) {
    item.icon = static_cast<uint8_t*>(mem_calloc(ICON_BYTES));
    if (!item.icon) {
      dos_fclose(file);
      return false;
    }
    dos_fread(item.icon, 1, ICON_BYTES, file);
    dos_fclose(file);
  }
  item.icon_path = static_cast<char*>(mem_alloc(SHORTCUT_ICON_PATH_SIZE));
  if (!item.icon_path) {
    mem_free(item.icon);
    item.icon = nullptr;
    return false;
  }
  copy_bounded(item.icon_path, path, SHORTCUT_ICON_PATH_SIZE);
  return true;
}

enum class ReadResult { Read, Skipped, OutOfMemory };

// One shortcut file into `item`.
ReadResult read_shortcut(const char* file_name, ShortcutItem& item) {
  char path[24];
  std::snprintf(path, sizeof path, "DESKTOP\\%s", file_name);
  DosFile* file = dos_fopen(path, "r");
  if (!file) return ReadResult::Skipped;
  copy_bounded(item.file_name, file_name, sizeof item.file_name);
  read_field(file, item.program, sizeof item.program, ';');
  read_field(file, item.label, sizeof item.label, ';');
  item.x = read_number(file);
  item.y = read_number(file);
  item.use_run_dialog = static_cast<uint8_t>(read_number(file));
  char icon_path[SHORTCUT_ICON_PATH_SIZE];
  read_field(file, icon_path, sizeof icon_path, DOS_EOF);
  dos_fclose(file);
  return load_shortcut_icon(item, icon_path) ? ReadResult::Read : ReadResult::OutOfMemory;
}

void open_builtin(int16_t item) {
  switch (item) {
    case ITEM_RUN:
      run_dialog_open(nullptr);
      break;
    case ITEM_FILE_MANAGER:
      fm_open();
      break;
    case ITEM_CONTROL_PANEL:
      cpanel_open();
      break;
    case ITEM_CLOCK:
      clock_open();
      break;
    default: break;
  }
}

void open_shortcut(const ShortcutItem& item) {
  if (item.use_run_dialog) {
    run_dialog_open(item.program);
    return;
  }
  run_program(nullptr, item.program, nullptr, LAUNCH_NO_WAIT);
}

}  // namespace

bool init_builtin_items() {
  builtin_count = 0;
  builtin_items = static_cast<DesktopItem*>(mem_calloc(BUILTIN_CAPACITY * sizeof(DesktopItem)));
  if (!builtin_items) {
    show_out_of_memory();
    return false;
  }
  for (uint16_t i = 0; i < BUILTIN_ITEMS; ++i) {
    DesktopItem& item = builtin_items[i];
    load_icon(item.icon, builtin_specs[i].icon_path);  // none: default_icon is drawn
    item.label = mem_strdup(builtin_specs[i].label);
    if (!item.label) {
      mem_free(item.icon);
      item.icon = nullptr;
      show_out_of_memory();
      return false;
    }
    item.x = static_cast<int16_t>(BUILTIN_LEFT + BUILTIN_STEP * i);
    item.y = BUILTIN_TOP;
    ++builtin_count;
  }
  return true;
}

uint8_t load_shortcuts(const char* pattern) {
  shortcut_count = 0;
  shortcut_items = static_cast<ShortcutItem*>(mem_calloc(sizeof(ShortcutItem)));
  if (!shortcut_items) return 0;
  FindRecord found{};
  FindRecord* previous_dta = dos_get_dta();
  dos_set_dta(&found);
  uint8_t result = 1;
  for (uint16_t e = dos_find_first(pattern, 0); e == 0; e = dos_find_next()) {
    if (shortcut_count != 0) {
      void* grown = mem_realloc(shortcut_items, (shortcut_count + 1u) * sizeof(ShortcutItem));
      if (!grown) {
        result = 0;
        break;
      }
      shortcut_items = static_cast<ShortcutItem*>(grown);
    }
    ShortcutItem& item = shortcut_items[shortcut_count];
    std::memset(&item, 0, sizeof item);
    const ReadResult r = read_shortcut(found.name, item);
    if (r == ReadResult::OutOfMemory) {
      result = 0;
      break;
    }
    if (r == ReadResult::Read) ++shortcut_count;
  }
  dos_set_dta(previous_dta);
  return result;
}

void save_shortcut(uint16_t index) {
  if (index >= shortcut_count) return;
  const ShortcutItem& item = shortcut_items[index];
  char path[24];
  std::snprintf(path, sizeof path, "DESKTOP\\%s", item.file_name);
  DosFile* file = dos_fopen(path, "w");
  if (!file) return;
  dos_fprintf(file, "%s;%s;%i;%i;%i;", item.program, item.label, item.x, item.y,
              item.use_run_dialog);
  if (item.icon_path) dos_fputs(item.icon_path, file);
  dos_fclose(file);
}

void open_selected_item() {
  if (selected_item < 0) return;
  const uint16_t item = static_cast<uint16_t>(selected_item);
  if (item < builtin_count) {
    open_builtin(selected_item);
  } else if (item - builtin_count < shortcut_count) {
    open_shortcut(shortcut_items[item - builtin_count]);
  }
}

char* list_item(const char* list, uint16_t n) {
  char* result = static_cast<char*>(mem_alloc(LIST_ITEM_SIZE));
  if (!result) {
    show_out_of_memory();
    return nullptr;
  }
  if (!list) {
    mem_free(result);
    return nullptr;
  }
  const char* p = list;
  if (*p == ';') ++p;
  for (uint16_t k = 0; k < n; ++k) {
    while (*p && *p != ';') ++p;
    // The list ends with element k, or right after the ';' that would
    // start element k + 1.
    if (!*p || !p[1]) {
      mem_free(result);
      return nullptr;
    }
    ++p;
  }
  uint16_t length = 0;
  while (p[length] && p[length] != ';') ++length;
  if (length > LIST_ITEM_SIZE - 1) length = LIST_ITEM_SIZE - 1;
  std::memcpy(result, p, length);
  result[length] = '\0';
  return result;
}

void desktop_reload() {
  while (shortcut_count > 0) {
    --shortcut_count;
    mem_free(shortcut_items[shortcut_count].icon);
    mem_free(shortcut_items[shortcut_count].icon_path);
  }
  mem_free(shortcut_items);
  shortcut_items = nullptr;
  if (!load_shortcuts()) {
    set_video_mode(3);
    dos_write_console("Critical out of memory error!");
    dos_write_console("ABNORMAL TERMINATION\r\n");
    dos_terminate(255);
  }
  // Fewer shortcuts than before: the selection goes to the last item left.
  const uint16_t count = desktop_item_count();
  if (selected_item >= static_cast<int16_t>(count))
    selected_item = count ? static_cast<int16_t>(count - 1) : 0;
}
