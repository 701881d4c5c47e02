// Settings at run time: re-reading them after the configuration program,
// and starting the screensaver they name.
#include <cstdio>

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/memory.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"

// The monospace font, the cursor, the desktop items and the windows'
// places are left as they are.
void reload_settings() {
  read_settings();
  mem_free(normal_font);
  normal_font = nullptr;
  if (!load_font(normal_font_name, normal_font)) show_out_of_memory();
  set_video_mode(settings.mode_setting);
  redraw_all();
  cursor_update(CURSOR_SAVE);
}

void start_screensaver() {
  char program[22];  // "SCRNSVRS/" and a name of up to 12 characters
  std::snprintf(program, sizeof program, "SCRNSVRS/%s", settings.saver_name);
  run_program(nullptr, program, nullptr, LAUNCH_NO_WAIT);  // no working directory, no arguments
  idle_seconds = 0;
}
