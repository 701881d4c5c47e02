// Find first / find next over a directory of 10 000 files, as the file
// manager reads it twice for every page change: the whole listing from
// find-first to the last find-next. The directory is left alone long
// enough for its listing to be kept, so this is the cost of a call once the
// host has been asked; per call it must stay well under 100 ns for paging
// through 10 000 entries (about 40 million calls) to take seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/dos.h"
#include "scratch_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 10000;

// The scratch drive with C:\BIG of kEntries empty files, left alone long
// enough that its listing is kept (a directory changed within the file
// system's time stamp tick is read again for every search).
void make_big_directory(const fs::path& dir) {
  fs::create_directories(dir / "BIG");
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    std::FILE* f = std::fopen((dir / "BIG" / name).c_str(), "wb");
    if (f) std::fclose(f);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

void BM_FindWholeDirectory(benchmark::State& state) {
  ScratchMachine m;
  make_big_directory(m.dir());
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
