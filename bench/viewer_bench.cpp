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
#include "host/machine.h"
#include "host/options.h"
#include "ui/widget.h"

namespace {

constexpr int kLines = 2000;

// A headless machine whose C: drive is a fresh temporary directory.
class ScratchMachine {
 public:
  ScratchMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    host::Options options;
    options.headless = true;
    options.clock = "1994-06-15 09:30:00";
    options.drives.push_back({'C', dir_});
    options.host_cwd = dir_;
    machine_ = std::make_unique<host::Machine>(options);
    host::attach(machine_.get());
  }
  ~ScratchMachine() {
    host::attach(nullptr);
    machine_.reset();
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) const {
    FILE* f = std::fopen((std::filesystem::path(dir_) / name).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

 private:
  std::string dir_;
  std::unique_ptr<host::Machine> machine_;
};

void BM_ViewerLoad(benchmark::State& state) {
  ScratchMachine m;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += std::string(40, char('a' + i % 26)) + "\r\n";
  m.write("BIG.TXT", text);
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
