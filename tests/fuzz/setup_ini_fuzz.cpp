// setup.ini: whatever its 23 lines hold, the settings come out inside their
// types, the screensaver name terminated in its 13 bytes, the cell height 8
// or 16 and the font names one of the four the shell has; then the desktop
// is painted in the mode it names, with those colours.
#include <cstring>
#include <string>

#include "core/redraw.h"
#include "core/settings.h"
#include "fuzz_support.h"
#include "gfx/text.h"
#include "gfx/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::write_file(fuzz::ShellMachine::drive_dir() / "setup.ini", text);
  fuzz::ShellMachine shell;
  read_settings();
  if (!std::memchr(settings.saver_name, '\0', sizeof settings.saver_name))
    fuzz::fail("the screensaver name is not terminated", text);
  if (char_height != 8 && char_height != 16) fuzz::fail("a cell height other than 8 or 16", text);
  const std::string normal = normal_font_name, mono = monospace_font_name;
  if ((normal != "FONTS/CGA.FON" && normal != "FONTS/VGA.FON") ||
      (mono != "FONTS/CGAMON.FON" && mono != "FONTS/VGAMON.FON"))
    fuzz::fail("a font name the shell does not have", normal + " " + mono);
  if (!load_font(normal_font_name, normal_font)) fuzz::fail("no memory for the font", text);
  set_video_mode(settings.mode_setting);
  redraw_all();
  return 0;
}
