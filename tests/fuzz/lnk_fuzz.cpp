// Shortcut files (DESKTOP\*.lnk): whatever one holds, its fields come out
// terminated inside their buffers, the desktop draws it wherever its
// coordinates put it, and writing it back (as moving the item does) and
// reading it again gives the same shortcut.
#include <cstring>
#include <string>

#include "desktop/desktop.h"
#include "fuzz_support.h"
#include "gfx/text.h"
#include "gfx/video.h"

namespace {

std::string fields(const ShortcutItem& item) {
  return std::string(item.program) + "|" + item.label + "|" + std::to_string(item.x) + "|" +
         std::to_string(item.y) + "|" + std::to_string(item.use_run_dialog) + "|" +
         (item.icon_path ? item.icon_path : "(none)");
}

void check_terminated(const ShortcutItem& item, const std::string& text) {
  if (!std::memchr(item.program, '\0', sizeof item.program) ||
      !std::memchr(item.label, '\0', sizeof item.label) ||
      !std::memchr(item.file_name, '\0', sizeof item.file_name) ||
      (item.icon_path && std::strlen(item.icon_path) >= SHORTCUT_ICON_PATH_SIZE))
    fuzz::fail("a shortcut field is not terminated in its buffer", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::write_file(fuzz::ShellMachine::drive_dir() / "DESKTOP" / "FUZZ.LNK", text);
  fuzz::ShellMachine shell;
  if (!load_shortcuts() || shortcut_count != 1) fuzz::fail("the shortcut was not read", text);
  check_terminated(shortcut_items[0], text);
  const std::string first = fields(shortcut_items[0]);

  load_font("FONTS/VGA.FON", normal_font);
  set_video_mode(0x12);
  selected_item = 0;
  draw_shortcuts();

  save_shortcut(0);
  shortcut_items = nullptr;
  if (!load_shortcuts() || shortcut_count != 1) fuzz::fail("the written shortcut was not read", text);
  check_terminated(shortcut_items[0], text);
  if (fields(shortcut_items[0]) != first)
    fuzz::fail("writing the shortcut back changed it", first + " -> " + fields(shortcut_items[0]));
  return 0;
}
