// Icon files and the cursor file: whatever an icon or normal.cur holds (too
// short, too long), loading and drawing it, at the screen's edges too, and
// moving the cursor over the screen stays inside their blocks and the
// screen.
#include <string>

#include "fuzz_support.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "host/machine.h"
#include "host/mouse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto& dir = fuzz::ShellMachine::drive_dir();
  fuzz::write_file(dir / "ICONS" / "FUZZ.ICO", text);
  fuzz::write_file(dir / "normal.cur", text);
  fuzz::ShellMachine shell;
  load_font("FONTS/VGA.FON", normal_font);
  set_video_mode(0x12);
  uint8_t* icon = nullptr;
  if (load_icon(icon, "ICONS\\FUZZ.ICO")) {
    for (int16_t x : {int16_t{-30}, int16_t{0}, int16_t{300}, int16_t{620}})
      for (int16_t y : {int16_t{-10}, int16_t{200}, int16_t{470}}) draw_icon(x, y, icon, "Fuzz", 15);
  }
  if (mouse_init()) {
    cursor_update(CURSOR_DRAW);
    for (int step = 0; step < 4; ++step) {
      shell.machine().mouse().move_to(step * 213, step * 160);
      mouse_poll();
      cursor_update(CURSOR_HIDE);
      cursor_update(CURSOR_DRAW);
    }
  }
  return 0;
}
