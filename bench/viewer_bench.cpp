// Opening a file in the text viewer: one pass to count the lines, then two
// reads of every line (measure, copy) through the buffered stream one byte
// at a time, and one far block per line. The file is 2000 lines of 40
// characters, about 80 KB with CR LF line ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/settings.h"
#include "core/window.h"
#include "fileman/viewer.h"
#include "gfx/video.h"
#include "scratch_machine.h"
#include "ui/widget.h"

namespace {

constexpr int kLines = 2000;

void write(const ScratchMachine& m, const std::string& name, const std::string& text) {
  FILE* f = std::fopen((m.dir() / name).c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void BM_ViewerLoad(benchmark::State& state) {
  ScratchMachine m;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += std::string(40, char('a' + i % 26)) + "\r\n";
  write(m, "BIG.TXT", text);
  window_list_init();
  char_height = 16;
  set_video_mode(18);
  Window* w = viewer_open("BIG.TXT", nullptr);
  if (!w) {
    state.SkipWithError("no viewer window");
    return;
  }
  Widget* list = w->widgets[VIEWER_TEXT];
  for (auto _ : state) {
    if (!viewer_load("C:\\BIG.TXT", list, w)) {
      state.SkipWithError("the file did not load");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ViewerLoad)->Unit(benchmark::kMillisecond);

}  // namespace
