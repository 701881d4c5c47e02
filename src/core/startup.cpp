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
  // 1. The idle count starts from the seconds value of now.
  idle_last_second = dos_get_time().second;
  // 2. The settings, with the defaults where setup.ini says nothing.
  settings_defaults();
  read_settings();
  // 3. The normal font for the cell height the settings chose.
  if (!load_font(normal_font_name, normal_font)) show_out_of_memory();
  // 4, 5. The critical-error and Ctrl-Break handlers.
  install_interrupt_handlers();
  // 6. Graphics.
  set_video_mode(settings.mode_setting);
  // 7. The search path for programs.
  path_env = dos_getenv("PATH");
  // 8. The desktop shortcuts; the shell goes on with what was read.
  load_shortcuts(SHORTCUT_PATTERN);
  // 9. The window list, the default icon and the built-in desktop items.
  window_list_init();
  default_icon = nullptr;
  load_default_icon();
  selected_item = 0;
  init_builtin_items();
  // 10. An empty clipboard; nothing idle yet.
  clipboard_clear();
  idle_seconds = 0;
  // 11. The whole screen.
  redraw_all();
  // 12. The mouse, when a driver answers; the save-under of the first screen.
  if (mouse_init()) cursor_update(CURSOR_SAVE);
  // 13. The first clock; it becomes the active window.
  clock_open();
  // 14. The pointer becomes visible.
  cursor_update(CURSOR_DRAW);
  // 15. The main loop.
  main_loop();
  shutdown();
  return 0;
}
