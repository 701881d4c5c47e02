// The cost of a full repaint, which the shell does after every move, resize,
// close and minimise: eight overlapping windows full of widgets over the
// desktop, in the VGA mode (640 x 480, 16 colours) and the CGA mode
// (640 x 200, two colours). The counters give the floor beside the time:
// the video memory bytes one repaint writes against the bytes of one frame.
// Without the runtime's fonts the text would be missing from the repaint,
// so the benchmark refuses to run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "host/machine.h"
#include "host/video/adapter.h"
#include "platform/memory.h"
#include "scratch_machine.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

// The scratch drive with the runtime's fonts, and the shell's globals as
// start-up leaves them.
class RedrawMachine : public ScratchMachine {
 public:
  RedrawMachine() {
    std::error_code ignored;
    fs::copy(fs::path(ORVANDEL_RUNTIME_DIR) / "FONTS", dir() / "FONTS", fs::copy_options::recursive,
             ignored);
    settings_defaults();
    mouse = nullptr;
    title_area = nullptr;
  }
};

void colours(bool vga) {
  settings.title_active_colour = vga ? 1 : 1;
  settings.title_inactive_colour = vga ? 8 : 0;
  settings.title_text_colour = vga ? 15 : 1;
  settings.window_colour = vga ? 7 : 1;
  settings.desktop_colour = vga ? 3 : 0;
  settings.frame_light_colour = vga ? 15 : 1;
  settings.frame_dark_colour = vga ? 8 : 0;
  settings.field_colour = vga ? 15 : 1;
  settings.field_text_colour = 0;
  settings.list_selected_colour = vga ? 1 : 0;
  settings.list_selected_text_colour = vga ? 15 : 1;
  settings.scroll_track_colour = vga ? 8 : 0;
  settings.text_colour = 0;
}

// One window of the kind the file manager is: a label, a text field, a list
// of rows with its scroll bar, and a row of buttons.
bool fill_window(Window* w, int rows) {
  const int16_t ch = char_height;
  if (!add_label(w, 8, 4, "\x11Path:", 0)) return false;
  if (!add_text_field(w, 60, 4, static_cast<uint16_t>(w->width - 70), ch + 4, "C:\\DATA", 64))
    return false;
  char** items = static_cast<char**>(mem_alloc(sizeof(char*) * rows));
  if (!items) return false;
  for (int i = 0; i < rows; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "FILE%04d.TXT   %5d", i, i * 317);
    items[i] = mem_strdup(text);
  }
  const uint16_t list_h = static_cast<uint16_t>(w->height - 2 * ch - 24);
  if (!add_list(w, 8, static_cast<int16_t>(ch + 12), static_cast<uint16_t>(w->width - 36),
                list_h, items, static_cast<uint16_t>(rows)))
    return false;
  if (!add_scroll_bar(w, static_cast<int16_t>(w->width - 22), static_cast<int16_t>(ch + 12), 0,
                      static_cast<uint16_t>(list_h - 26), static_cast<uint16_t>(rows), 2,
                      nullptr))
    return false;
  const int16_t by = static_cast<int16_t>(w->height - ch - 6);
  for (int b = 0; b < 3; ++b) {
    static const char* const captions[] = {"\x11Open", "\x11" "Copy", "\x11" "Delete"};
    if (!add_button(w, static_cast<int16_t>(8 + b * 70), by, 64, ch + 2, captions[b], 0))
      return false;
  }
  return true;
}

void BM_RedrawAllEightWindows(benchmark::State& state) {
  RedrawMachine m;
  const bool vga = state.range(0) == 18;
  set_video_mode(vga ? 0x12 : 6);
  char_height = vga ? 16 : 8;
  colours(vga);
  normal_font = monospace_font = nullptr;
  load_font(vga ? "FONTS/VGA.FON" : "FONTS/CGA.FON", normal_font);
  load_font(vga ? "FONTS/VGAMON.FON" : "FONTS/CGAMON.FON", monospace_font);
  if (!normal_font || !monospace_font) {
    state.SkipWithError("no fonts: build the runtime directory (" ORVANDEL_RUNTIME_DIR "/FONTS)");
    return;
  }
  window_list_init();
  main_loop_init();
  const int16_t width = vga ? 300 : 280, height = vga ? 220 : 100;
  for (int i = 0; i < 8; ++i) {
    Window* w = window_create(static_cast<int16_t>(20 + i * 40),
                              static_cast<int16_t>(10 + i * (vga ? 30 : 10)), width, height,
                              "C:\\DATA\\REPORTS", 1, 1, nullptr, nullptr);
    if (!w || !fill_window(w, 40)) {
      state.SkipWithError("out of memory building the windows");
      return;
    }
  }
  const host::Adapter& adapter = host::machine().adapter();
  const uint64_t written = adapter.bytes_written();
  for (auto _ : state) redraw_all();
  state.counters["bytes_written"] =
      double(adapter.bytes_written() - written) / double(state.iterations());
  state.counters["frame_bytes"] = vga ? 640.0 * 480 / 8 : 640.0 * 200 / 8;
  state.SetLabel(vga ? "640x480x16, 8 windows" : "640x200x2, 8 windows");
}
BENCHMARK(BM_RedrawAllEightWindows)->ArgName("mode")->Arg(18)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
