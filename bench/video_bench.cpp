// The costs of drawing a user feels: clearing the screen, filling window
// areas, plotting pixels (text, icons, the cursor) in each mode family, and
// turning a changed screen into the host picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gfx/draw.h"
#include "gfx/video.h"
#include "host/machine.h"
#include "host/video/adapter.h"
#include "scratch_machine.h"

namespace {

void enter_mode(uint8_t mode) {
  set_video_mode(mode);
  planar_state = 0xFFFF;
  fill_screen(0);
}

void BM_FillScreen(benchmark::State& state) {
  ScratchMachine m;
  const auto mode = static_cast<uint8_t>(state.range(0));
  enter_mode(mode);
  uint8_t colour = 0;
  for (auto _ : state) fill_screen(colour++);
  state.SetItemsProcessed(state.iterations() * screen_width * screen_height);
}
BENCHMARK(BM_FillScreen)->ArgName("mode")->Arg(6)->Arg(17)->Arg(18)->Arg(19);

// A typical window client area: unaligned on both sides.
void BM_FillRect(benchmark::State& state) {
  ScratchMachine m;
  const auto mode = static_cast<uint8_t>(state.range(0));
  enter_mode(mode);
  const uint16_t w = static_cast<uint16_t>(screen_width / 2 + 3), h = static_cast<uint16_t>(screen_height / 2);
  uint8_t colour = 0;
  for (auto _ : state) fill_rect(13, 21, w, h, colour++);
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_FillRect)->ArgName("mode")->Arg(6)->Arg(17)->Arg(18)->Arg(19);

// One row of pixels per iteration, as glyphs and icons plot them.
void BM_PutPixel(benchmark::State& state) {
  ScratchMachine m;
  const auto mode = static_cast<uint8_t>(state.range(0));
  enter_mode(mode);
  uint16_t y = 0;
  for (auto _ : state) {
    for (uint16_t x = 0; x < screen_width; ++x) put_pixel(x, y, static_cast<uint8_t>(x));
    y = static_cast<uint16_t>((y + 1) % screen_height);
  }
  state.SetItemsProcessed(state.iterations() * screen_width);
}
BENCHMARK(BM_PutPixel)->ArgName("mode")->Arg(6)->Arg(17)->Arg(18)->Arg(19);

void BM_GetPixel(benchmark::State& state) {
  ScratchMachine m;
  const auto mode = static_cast<uint8_t>(state.range(0));
  enter_mode(mode);
  uint16_t y = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint16_t x = 0; x < screen_width; ++x) sum += get_pixel(x, y);
    benchmark::DoNotOptimize(sum);
    y = static_cast<uint16_t>((y + 1) % screen_height);
  }
  state.SetItemsProcessed(state.iterations() * screen_width);
}
BENCHMARK(BM_GetPixel)->ArgName("mode")->Arg(6)->Arg(18);

// The whole picture to RGB, as a front-end does after a change. Mode 3 is
// the text screen with every cell in use.
void BM_Render(benchmark::State& state) {
  ScratchMachine m;
  const auto mode = static_cast<uint8_t>(state.range(0));
  host::Adapter& adapter = m.machine().adapter();
  if (mode == 3) {
    adapter.set_mode(3);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        adapter.set_text_cell(r, c, static_cast<uint8_t>(r * 80 + c), static_cast<uint8_t>(c));
  } else {
    enter_mode(mode);
    for (uint16_t y = 0; y < screen_height; y += 3)
      for (uint16_t x = 0; x < screen_width; ++x) put_pixel(x, y, static_cast<uint8_t>(x ^ y));
  }
  std::vector<uint32_t> rgb;
  for (auto _ : state) {
    adapter.render(rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * adapter.width() * adapter.height());
}
BENCHMARK(BM_Render)->ArgName("mode")->Arg(6)->Arg(18)->Arg(3)->Arg(19);

}  // namespace
