// File info's size of a big file: a seek to the end, not a read through it.
// The files are sparse, so making them costs nothing; 1 GiB took seconds
// when the size was counted byte by byte.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fileman/fileinfo.h"
#include "host/machine.h"
#include "host/options.h"

namespace {

void BM_FileSize(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "orv-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  std::ofstream(fs::path(dir) / "BIG.BIN").close();
  fs::resize_file(fs::path(dir) / "BIG.BIN", static_cast<uintmax_t>(state.range(0)) << 20);
  host::Options options;
  options.headless = true;
  options.drives.push_back({'C', dir});
  options.host_cwd = dir;
  auto machine = std::make_unique<host::Machine>(options);
  host::attach(machine.get());
  for (auto _ : state) benchmark::DoNotOptimize(file_size("C:\\BIG.BIN"));
  host::attach(nullptr);
  machine.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_FileSize)->ArgName("MiB")->Arg(1)->Arg(1024)->Arg(5120)->Unit(benchmark::kMicrosecond);

}  // namespace
