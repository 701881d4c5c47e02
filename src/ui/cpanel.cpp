// The Control Panel's four controls and the New shortcut dialog. Both
// windows hold nothing beyond their widgets; the companions run modally
// inside one handler call, and what they wrote is picked up right after.
#include "ui/cpanel.h"

#include "core/events.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/mouse.h"
#include "ui/interact.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

const char* const PREFTOOL_PROGRAM = "PREFTOOL.COM";
const char* const TYPEMAP_PROGRAM = "TYPEMAP.COM";
const char* const LINKMAKE_PROGRAM = "LINKMAKE.COM";

namespace {

struct Hotkey {
  char letter;
  int16_t control;
};
const Hotkey kPanelKeys[] = {
    {'c', CP_SETUP}, {'f', CP_FILE_TYPES}, {'n', CP_NEW_SHORTCUT}, {'a', CP_ABOUT}, {0, -1},
};
const Hotkey kShortcutKeys[] = {{'s', NS_FILE_NAME}, {'r', NS_RUN_EDITOR}, {0, -1}};

// The New shortcut dialog's widgets: the label comes first.
enum : uint16_t { NS_FIELD_WIDGET = 1 };
enum : uint16_t { NS_FILE_NAME_SIZE = 81 };

// Takes the key word as both windows do: an extended key is read and
// dropped, a hotkey (either case) becomes its control code, and every key
// is used up.
int16_t take_key(int16_t* key, const Hotkey* keys, int16_t code) {
  if (!key || *key == KEY_NONE) return code;
  if (*key == KEY_EXTENDED) {
    read_key();
  } else {
    int16_t c = *key;
    if (c >= 'A' && c <= 'Z') c = static_cast<int16_t>(c + ('a' - 'A'));
    for (const Hotkey* h = keys; h->letter; ++h)
      if (h->letter == c) code = h->control;
  }
  *key = KEY_NONE;
  return code;
}

// Companions run without a working directory and without a key wait.
void run_companion(const char* program, const char* arguments) {
  run_program(nullptr, program, arguments, LAUNCH_NO_WAIT);
}

}  // namespace

void show_about_box() {
  message_box(20, 20, 250, 50, MB_OK, MB_NO_HELP, MB_SILENT,
              "Orvandel version " ORVANDEL_SHELL_VERSION, "Info", nullptr);
}

Window* cpanel_open() {
  Window* w = window_create(-1, -1, 250, 70, "Control Panel", NOT_MAXIMIZABLE, MINIMIZABLE,
                            "ICONS/CPANEL.ICO", cpanel_handler);
  if (!w) return nullptr;  // window_create has said why, once
  const bool built =
      add_icon_button(w, 10, 5, "\x11" "Configuration", "ICONS/PREFTOOL.ICO") &&
      add_icon_button(w, 90, 5, "\x11" "File types", "ICONS/TYPEMAP.ICO") &&
      add_icon_button(w, 170, 5, "\x11New shortcut", "ICONS/LINKMAKE.ICO") &&
      add_button(w, 10, 50, 150, static_cast<uint16_t>(char_height + 2),
                 "\x11" "About Orvandel", settings.text_colour);
  return window_finish(w, built);
}

int16_t cpanel_handler(Window* window, int16_t code, int16_t* key) {
  (void)window;
  code = take_key(key, kPanelKeys, code);
  switch (code) {
    case CP_SETUP:
      run_companion(PREFTOOL_PROGRAM, nullptr);
      reload_settings();
      break;
    case CP_FILE_TYPES:
      run_companion(TYPEMAP_PROGRAM, nullptr);
      break;
    case CP_NEW_SHORTCUT:
      new_shortcut_open();
      cursor_update(CURSOR_SAVE);
      break;
    case CP_ABOUT:
      show_about_box();
      break;
    default:
      break;
  }
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

Window* new_shortcut_open() {
  Window* w = window_create(-1, -1, 250, 60, "New shortcut", NOT_MAXIMIZABLE, MINIMIZABLE,
                            "ICONS/LINKMAKE.ICO", new_shortcut_handler);
  if (!w) return nullptr;  // window_create has said why, once
  const uint16_t h = static_cast<uint16_t>(char_height + 2);
  const bool built =
      add_label(w, 5, 5, "\x11Shortcut filename:", settings.text_colour) &&
      add_text_field(w, 110, 5, 100, h, "DESKTOP\\", NS_FILE_NAME_SIZE) &&
      add_button(w, 10, static_cast<int16_t>(char_height + 13), 150, h,
                 "\x11Run shortcut editor", settings.text_colour);
  return window_finish(w, built);
}

int16_t new_shortcut_handler(Window* window, int16_t code, int16_t* key) {
  code = take_key(key, kShortcutKeys, code);
  if (code == NS_FILE_NAME) {
    if (edit_text_field(window, NS_FIELD_WIDGET) != EDIT_ENTER)
      return static_cast<int16_t>(code + HANDLER_BIAS);  // the typed name stays
    code = NS_RUN_EDITOR;
  }
  if (code != NS_RUN_EDITOR) return static_cast<int16_t>(code + HANDLER_BIAS);
  run_companion(LINKMAKE_PROGRAM, window->widgets[NS_FIELD_WIDGET]->text);
  desktop_reload();
  window_destroy(window);
  cursor_update(CURSOR_SAVE);
  return HANDLER_DESTROYED;
}
