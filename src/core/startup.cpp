// The shell's main function: start-up in its fixed order, the main loop,
// and shutdown. Each step names what it prepares for the steps after it.
//
// Where to read next: core/mainloop.cpp (one pass of the loop, from input to
// the window-manager command), core/window.cpp and core/wm.cpp (the window
// list and what is done to windows), core/redraw.cpp (painting everything
// from the shell's own data), then gfx/video.cpp (pixels), ui/widget.cpp
// (controls) and desktop/desktop.h (items and shortcuts). The shell reaches
// the outside only through src/platform/.
#include "core/startup.h"

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/fileops.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "ui/clock.h"
#include "ui/msgbox.h"

namespace {

enum : uint8_t { TEXT_MODE = 3 };

void shutdown() {
  set_video_mode(TEXT_MODE);
  restore_interrupt_vectors();
  dos_terminate(0);
}

}  // namespace

int shell_main() {
  // The idle count starts from the seconds value of now.
  idle_last_second = dos_get_time().second;
  // The settings, with the defaults where setup.ini says nothing.
  settings_defaults();
  read_settings();
  // The normal font for the cell height the settings chose.
  if (!load_font(normal_font_name, normal_font)) show_out_of_memory();
  // The critical-error and Ctrl-Break handlers.
  install_interrupt_handlers();
  // Graphics.
  set_video_mode(settings.mode_setting);
  // The search path for programs.
  path_env = dos_getenv("PATH");
  // The desktop shortcuts; the shell goes on with what was read.
  load_shortcuts(SHORTCUT_PATTERN);
  // The window list, the default icon and the built-in desktop items.
  window_list_init();
  default_icon = nullptr;
  load_default_icon();
  selected_item = 0;
  init_builtin_items();
  // An empty clipboard; nothing idle yet.
  clipboard_clear();
  idle_seconds = 0;
  // The whole screen.
  redraw_all();
  // The mouse, when a driver answers; the save-under of the first screen.
  if (mouse_init()) cursor_update(CURSOR_SAVE);
  // The first clock; it becomes the active window.
  clock_open();
  // The pointer becomes visible.
  cursor_update(CURSOR_DRAW);
  // The main loop.
  main_loop();
  shutdown();
  return 0;
}
