// Text drawing: one 80-character line with the converted fonts of the
// runtime directory, in both cell heights. Each glyph is found through the
// font's index for its cell height and drawn a row at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/memory.h"
#include "scratch_machine.h"

namespace {

// A scratch machine with the runtime directory's fonts in its C: drive.
class RuntimeMachine : public ScratchMachine {
 public:
  RuntimeMachine() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::copy(fs::path(ORVANDEL_RUNTIME_DIR) / "FONTS", dir() / "FONTS", fs::copy_options::recursive, ignored);
  }
};

// 80 characters of ordinary text: letters, digits, spaces, punctuation.
const char kLine[] =
    "The quick brown fox jumps over the lazy dog; 0123456789 (Run program) -- OK? ABC";
static_assert(sizeof kLine - 1 == 80);

void BM_DrawTextLine(benchmark::State& state) {
  RuntimeMachine m;
  const bool vga = state.range(0) == 16;
  set_video_mode(vga ? 18 : 6);
  normal_font = nullptr;
  load_font(vga ? "FONTS/VGA.FON" : "FONTS/CGA.FON", normal_font);
  if (!normal_font) {
    state.SkipWithError("the runtime directory has no fonts");
    return;
  }
  const uint8_t cell = vga ? 16 : 8;
  uint8_t colour = 1;
  for (auto _ : state) {
    draw_text(0, 20, kLine, colour, cell, 640, false);
    colour = static_cast<uint8_t>(colour ^ 0x0E);  // keep each pass writing pixels
  }
  state.SetItemsProcessed(state.iterations() * 80);
  mem_free(normal_font);
  normal_font = nullptr;
}
BENCHMARK(BM_DrawTextLine)->ArgName("cell")->Arg(8)->Arg(16);

void BM_DrawTextMonospace(benchmark::State& state) {
  RuntimeMachine m;
  const bool vga = state.range(0) == 16;
  set_video_mode(vga ? 18 : 6);
  monospace_font = nullptr;
  load_font(vga ? "FONTS/VGAMON.FON" : "FONTS/CGAMON.FON", monospace_font);
  if (!monospace_font) {
    state.SkipWithError("the runtime directory has no fonts");
    return;
  }
  const uint8_t cell = vga ? 16 : 8;
  for (auto _ : state) draw_text(0, 20, kLine, 1, cell, 720, true);
  state.SetItemsProcessed(state.iterations() * 80);
  mem_free(monospace_font);
  monospace_font = nullptr;
}
BENCHMARK(BM_DrawTextMonospace)->ArgName("cell")->Arg(8)->Arg(16);

}  // namespace
