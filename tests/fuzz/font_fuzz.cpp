// .FON fonts: whatever the file holds, loading it and drawing every code in
// both cell heights (and as text, with its hotkey marker) stays inside the
// font's block and the screen.
#include <string>

#include "fuzz_support.h"
#include "gfx/text.h"
#include "gfx/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::write_file(fuzz::ShellMachine::drive_dir() / "FONTS" / "FUZZ.FON", text);
  fuzz::ShellMachine shell;
  set_video_mode(0x12);
  Font* font = nullptr;
  if (!load_font("FONTS/FUZZ.FON", font)) fuzz::fail("no memory for the font", text);
  normal_font = monospace_font = font;
  for (uint8_t cell : {uint8_t{8}, uint8_t{16}}) {
    for (int code = 0; code < 256; ++code)
      draw_glyph(static_cast<uint8_t>(code), static_cast<int16_t>((code % 32) * 20 - 10),
                 static_cast<int16_t>((code / 32) * 60 - 5), 15, cell, font);
    draw_text(600, 470, "W\x11" "ide \xDB\xB0 text", 15, cell, 640, false);
    draw_text(0, 0, "\tmono\x11space", 15, cell, 639, true);
  }
  return 0;
}
