#include "core/reset.h"

#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/fileman.h"
#include "fileman/fileops.h"
#include "gfx/draw.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"

void shell_reset() {
  // Shell core: settings and the names derived from them, windows, loop.
  settings_defaults();
  window_list_init();
  main_loop_init();
  idle_last_second = 0;
  clock_window_handler = nullptr;
  // Graphics.
  video_reset();
  drag_outline_reset();
  normal_font = nullptr;
  monospace_font = nullptr;
  default_icon = nullptr;
  mouse_reset();
  // Interface: the launcher's drive and the vectors found at start-up.
  saved_drive = 0;
  saved_int24_vector = nullptr;
  saved_int23_vector = nullptr;
  // Desktop.
  builtin_items = nullptr;
  shortcut_items = nullptr;
  builtin_count = 0;
  shortcut_count = 0;
  selected_item = 0;
  // File manager.
  clipboard_clear();
  fs_changed = 0;
}
