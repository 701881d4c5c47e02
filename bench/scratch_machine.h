// A headless machine on the virtual clock whose C: drive and working
// directory is a fresh temporary directory, removed with it: the setting of
// the benchmarks that read or draw.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/machine.h"
#include "host/options.h"

class ScratchMachine {
 public:
  ScratchMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    host::Options options;
    options.headless = true;
    options.no_mouse = true;
    options.clock = "1994-06-15 09:30:00";
    options.drives.push_back({'C', dir_.string()});
    options.host_cwd = dir_.string();
    machine_ = std::make_unique<host::Machine>(options);
    host::attach(machine_.get());
  }
  ~ScratchMachine() {
    host::attach(nullptr);
    machine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchMachine(const ScratchMachine&) = delete;
  ScratchMachine& operator=(const ScratchMachine&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  host::Machine& machine() { return *machine_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<host::Machine> machine_;
};
