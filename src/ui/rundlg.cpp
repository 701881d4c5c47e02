// The Run dialog. Its only state is its three text fields; editing a field
// and running the program are modal inside one handler call.
#include "ui/rundlg.h"

#include "core/events.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/mouse.h"
#include "ui/interact.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

// Widget indices of the fields. They come first, so a field's widget index
// is its control code too.
enum : uint16_t { FIELD_PATH = RUN_PATH, FIELD_ARGS = RUN_ARGS, FIELD_DIR = RUN_DIR };

// The field that a control code RUN_PATH ... RUN_DIR edits.
uint16_t field_widget(int16_t code) {
  return static_cast<uint16_t>(FIELD_PATH + (code - RUN_PATH));
}

struct Hotkey {
  char letter;
  int16_t control;
};
const Hotkey kHotkeys[] = {
    {'p', RUN_PATH}, {'a', RUN_ARGS}, {'w', RUN_DIR}, {'r', RUN_GO}, {'c', RUN_GO_CLOSE},
};

int16_t hotkey_control(int16_t key) {
  if (key >= 'A' && key <= 'Z') key = static_cast<int16_t>(key + ('a' - 'A'));
  for (const Hotkey& h : kHotkeys)
    if (h.letter == key) return h.control;
  return -1;
}

bool add_widgets(Window* w, const char* path) {
  const int16_t ch = char_height;
  const uint16_t h = static_cast<uint16_t>(ch + 2);
  const int16_t row1 = 5, row2 = static_cast<int16_t>(ch + 13);
  const int16_t row3 = static_cast<int16_t>(2 * ch + 21);
  const int16_t buttons = static_cast<int16_t>(3 * (ch + 8) + 5);
  const uint8_t c = settings.text_colour;
  return add_text_field(w, 110, row1, 180, h, path ? path : "", RUN_PATH_SIZE) &&
         add_text_field(w, 110, row2, 180, h, "", RUN_ARGS_SIZE) &&
         add_text_field(w, 110, row3, 180, h, "", RUN_DIR_SIZE) &&
         add_button(w, 10, buttons, 50, h, "\x11Run", c) &&
         add_button(w, 70, buttons, 100, h, "Run & \x11" "close", c) &&
         add_label(w, 5, row1, "\x11Program path", c) &&
         add_label(w, 5, row2, "\x11" "Arguments", c) &&
         add_label(w, 5, row3, "\x11Working directory", c);
}

void run(Window* w) {
  run_program(w->widgets[FIELD_DIR]->text, w->widgets[FIELD_PATH]->text,
              w->widgets[FIELD_ARGS]->text, LAUNCH_KEY_WAIT);
}

}  // namespace

Window* run_dialog_open(const char* path) {
  Window* w = window_create(-1, -1, 300, 100, "Run program", NOT_MAXIMIZABLE, MINIMIZABLE,
                            "ICONS/RUNPRMPT.ICO", run_dialog_handler);
  if (!w) return nullptr;  // window_create has said why, once
  return window_finish(w, add_widgets(w, path));
}

int16_t run_dialog_handler(Window* window, int16_t code, int16_t* key) {
  if (key && *key != KEY_NONE) {
    if (*key == KEY_EXTENDED) {
      read_key();  // the dialog has no use for extended keys
    } else {
      const int16_t control = hotkey_control(*key);
      if (control >= 0) code = control;
    }
    *key = KEY_NONE;  // every key of its own window is the dialog's
  }
  // Editing walks the fields in order: Tab goes on to the next one, Enter
  // runs, Esc (and Tab in the last field) ends without running.
  while (code >= RUN_PATH && code <= RUN_DIR) {
    const int16_t r = edit_text_field(window, field_widget(code));
    if (r == EDIT_ENTER) {
      code = RUN_GO;
      break;
    }
    if (r != EDIT_TAB || code == RUN_DIR) return static_cast<int16_t>(code + HANDLER_BIAS);
    ++code;
  }
  if (code == RUN_GO || code == RUN_GO_CLOSE) {
    run(window);
    if (code == RUN_GO_CLOSE) {
      window_destroy(window);
      cursor_update(CURSOR_SAVE);
      return HANDLER_DESTROYED;
    }
  }
  return static_cast<int16_t>(code + HANDLER_BIAS);
}
