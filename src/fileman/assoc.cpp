// Opening an entry, the association file and the Open with dialog.
#include "fileman/assoc.h"

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/fileman.h"
#include "fileman/viewer.h"
#include "gfx/mouse.h"
#include "platform/dos.h"
#include "ui/interact.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

enum : uint16_t { MAX_EXTENSION = 3 };

// The Open with dialog's widgets: the field and the button come first, so
// their indices are their control codes; the label with the path is 3.
enum : uint16_t { FIELD_PROGRAM = 0, LABEL_PATH = 3 };

// The last four characters of `name` are `ending`, byte for byte.
bool ends_with(const char* name, const char* ending) {
  const size_t n = std::strlen(name);
  return n >= 4 && std::memcmp(name + n - 4, ending, 4) == 0;
}

char assoc_line[ASSOC_LINE_SIZE];

// Reads one line into assoc_line without its LF. False at the end of the
// file. A line too long for the buffer is read to its end and comes back
// empty, so that no record is made of its first part or of its rest.
bool read_line(DosFile* file) {
  size_t n = 0;
  bool too_long = false;
  int c;
  while ((c = dos_fgetc(file)) != DOS_EOF && c != '\n') {
    if (n < ASSOC_LINE_SIZE - 1)
      assoc_line[n++] = static_cast<char>(c);
    else
      too_long = true;
  }
  assoc_line[too_long ? 0 : n] = '\0';
  return c == '\n' || n > 0 || too_long;
}

// The record's program when its extension is `extension`, else none.
const char* line_program(const char* extension, size_t length) {
  if (std::strncmp(assoc_line, extension, length) != 0 || assoc_line[length] != ' ')
    return nullptr;
  return assoc_line + length + 1;
}

// Hands `path` to `program` through the launcher: the only argument, the
// shell's own working directory, no key wait.
void run_with(const char* program, const char* path) {
  run_program(nullptr, program, path, LAUNCH_NO_WAIT);
}

// Looks the name's extension up and runs its program or asks for one.
void open_file(const char* name, const char* path) {
  const char* dot = std::strrchr(name, '.');
  const char* program = dot ? assoc_lookup(dot + 1) : nullptr;
  if (program) {
    char copy[ASSOC_LINE_SIZE];  // the lookup's buffer is not the launcher's to keep
    std::snprintf(copy, sizeof copy, "%s", program);
    run_with(copy, path);
  } else {
    open_with_open(path);
  }
}

bool add_dialog_controls(Window* w, const char* path) {
  const uint16_t h = static_cast<uint16_t>(char_height + 2);
  const uint8_t c = settings.text_colour;
  return add_text_field(w, 10, 70, 130, h, "", OPEN_WITH_PROGRAM_SIZE) &&
         add_button(w, 10, 90, 50, h, "Go", c) && add_label(w, 10, 10, "Open file", c) &&
         add_label(w, 10, 30, path, c) && add_label(w, 10, 50, "using the \x11program:", c);
}

}  // namespace

int16_t fm_open_entry(char* directory, const char* name, uint8_t viewing) {
  const size_t length = std::strlen(name);
  if (length > 0 && name[length - 1] == '\\') {
    fm_enter_dir(directory, name);
    return OPEN_DIR_ENTERED;
  }
  if (ends_with(name, ".COM") || ends_with(name, ".EXE")) return OPEN_RUN_PROGRAM;
  if (ends_with(name, ".BAT") && !viewing) return OPEN_RUN_BATCH;
  char path[OPEN_PATH_SIZE];
  if (std::snprintf(path, sizeof path, "%s%s", directory, name) >= static_cast<int>(sizeof path)) {
    show_error("Path too long!");  // a cut path would name another file
    return OPEN_HANDLED;
  }
  if (viewing) {
    viewer_open(name, path);
    return OPEN_HANDLED;
  }
  open_file(name, path);
  if (ends_with(name, ".LNK")) {
    desktop_reload();
    redraw_all();
    cursor_update(CURSOR_SAVE);
  }
  return OPEN_HANDLED;
}

const char* assoc_lookup(const char* extension) {
  const size_t length = std::strlen(extension);
  if (length == 0 || length > MAX_EXTENSION) return nullptr;  // no record has such a field
  DosFile* file = dos_fopen("fileassc.dat", "r");
  if (!file) return nullptr;
  const char* program = nullptr;
  while (!program && read_line(file)) program = line_program(extension, length);
  dos_fclose(file);
  return program;
}

Window* open_with_open(const char* path) {
  Window* w = window_create(-1, -1, 200, 110, "Open file with program", MAXIMIZABLE, MINIMIZABLE,
                            nullptr, open_with_handler);
  if (!w) return nullptr;  // window_create has said why
  return window_finish(w, add_dialog_controls(w, path));
}

int16_t open_with_handler(Window* window, int16_t code, int16_t* key) {
  if (key && *key != KEY_NONE) {
    // An extended key means nothing here, but its scan code must not stay
    // behind to be read as a character.
    if (*key == KEY_EXTENDED) read_key();
    if (*key == 'p' || *key == 'P') code = OPEN_WITH_PROGRAM;
    if (*key == KEY_ENTER) code = OPEN_WITH_GO;
    *key = KEY_NONE;
  }
  if (code == OPEN_WITH_PROGRAM && edit_text_field(window, FIELD_PROGRAM) == EDIT_ENTER)
    code = OPEN_WITH_GO;
  if (code == OPEN_WITH_GO)
    run_with(window->widgets[FIELD_PROGRAM]->text, window->widgets[LABEL_PATH]->text);
  return static_cast<int16_t>(code + HANDLER_BIAS);
}
