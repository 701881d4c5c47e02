// A full repaint of the SDL window covering the display: the adapter's
// picture of mode 12h turned into RGB, prescaled, scaled to the window and
// shown, through SDL's software renderer (the default) and through OpenGL
// (--opengl). It opens a real window, so it runs only when
// ORVANDEL_BENCH_WINDOW is set: bench/idle/measure_repaint.sh runs it on a
// 1920x1080 Xvfb display of its own.
#include <benchmark/benchmark.h>

#ifdef ORVANDEL_WITH_SDL
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "gfx/draw.h"
#include "gfx/video.h"
#include "host/frontend.h"
#include "host/machine.h"
#include "host/sdl/sdl_frontend.h"
#include "host/video/adapter.h"
#include "scratch_machine.h"

namespace {

void BM_WindowRepaint(benchmark::State& state) {
  if (!std::getenv("ORVANDEL_BENCH_WINDOW") || !std::getenv("DISPLAY")) {
    state.SkipWithError("opens a window: run bench/idle/measure_repaint.sh");
    return;
  }
  ScratchMachine m;
  host::Options options;
  options.fullscreen = true;
  options.opengl = state.range(0) == 1;
  std::unique_ptr<host::Frontend> window = host::make_sdl_frontend(options);
  if (!window) {
    state.SkipWithError("no window could be opened");
    return;
  }
  host::Machine& machine = host::machine();
  set_video_mode(0x12);
  for (int i = 0; i < 16; ++i)
    fill_rect(static_cast<int16_t>(i * 40), static_cast<int16_t>(i * 30), 300, 200, static_cast<uint8_t>(i));
  // Until the window has its full size.
  for (int i = 0; i < 50; ++i) {
    window->pump(machine);
    window->present(machine.adapter());
    SDL_Delay(10);
  }
  SDL_Window* shown = nullptr;
  for (Uint32 id = 1; id < 64 && !shown; ++id) shown = SDL_GetWindowFromID(id);
  int w = 0, h = 0;
  SDL_RendererInfo info{};
  if (shown) {
    SDL_GetWindowSize(shown, &w, &h);
    if (SDL_Renderer* renderer = SDL_GetRenderer(shown)) SDL_GetRendererInfo(renderer, &info);
  }
  uint8_t colour = 0;
  for (auto _ : state) {
    // One changed pixel makes the whole picture new for the window.
    put_pixel(0, 0, colour++);
    window->present(machine.adapter());
  }
  state.counters["window_w"] = w;
  state.counters["window_h"] = h;
  state.SetLabel(info.name ? info.name : "?");
}
BENCHMARK(BM_WindowRepaint)->ArgName("opengl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
#endif
