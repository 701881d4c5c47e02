// Find first / find next over a directory of 10 000 files, as the file
// manager reads it twice for every page change: the whole listing from
// find-first to the last find-next. The directory is left alone long
// enough for its listing to be kept, so this is the cost of a call once the
// host has been asked; per call it must stay well under 100 ns for paging
// through 10 000 entries (about 40 million calls) to take seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "host/machine.h"
#include "host/options.h"
#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 10000;

class DirectoryMachine {
 public:
  DirectoryMachine() {
    std::string pattern = (fs::temp_directory_path() / "orvandel-find-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    fs::create_directories(dir_ / "BIG");
    for (int i = 0; i < kEntries; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%07d.TXT", i);
      std::FILE* f = std::fopen((dir_ / "BIG" / name).c_str(), "wb");
      if (f) std::fclose(f);
    }
    // A directory changed within the file system's time stamp tick is read
    // again for every search; wait that out.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    host::Options options;
    options.headless = true;
    options.clock = "1994-06-15 09:30:00";
    options.drives.push_back({'C', dir_.string()});
    options.host_cwd = dir_.string();
    machine_ = std::make_unique<host::Machine>(options);
    host::attach(machine_.get());
  }
  ~DirectoryMachine() {
    host::attach(nullptr);
    machine_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path dir_;
  std::unique_ptr<host::Machine> machine_;
};

void BM_FindWholeDirectory(benchmark::State& state) {
  DirectoryMachine m;
  FindRecord record{};
  dos_set_dta(&record);
  int64_t calls = 0;
  for (auto _ : state) {
    int n = 0;
    for (uint16_t e = dos_find_first("C:\\BIG\\*.*", ATTR_DIRECTORY); e == 0; e = dos_find_next()) ++n;
    if (n != kEntries + 2) {
      state.SkipWithError("the listing is not complete");
      return;
    }
    calls += n + 1;
  }
  state.SetItemsProcessed(calls);
  state.counters["ns_per_call"] = benchmark::Counter(
      double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("10000 entries, *.*");
}
BENCHMARK(BM_FindWholeDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
