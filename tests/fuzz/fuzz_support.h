// Helpers the fuzz targets share: splitting an input into lines, failing
// with the input shown, and a scratch directory tree that lives as long as
// the process.
//
// A target is one function, LLVMFuzzerTestOneInput, run by libFuzzer (clang
// sanitizer builds) or by replay_main.cpp over the seed corpus. A target
// fails by crashing: a sanitizer report, an uncaught exception, or
// fuzz_fail() when a property of the parser's result does not hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class Machine;
struct ParseResult;
}

namespace fuzz {

// The input split at '\n' (no line keeps its '\n'); at most `max_lines`.
std::vector<std::string> lines(const uint8_t* data, size_t size, size_t max_lines = 256);

// Prints what failed and the text it failed on, then aborts, which libFuzzer
// reports as a crash and saves the input.
[[noreturn]] void fail(const char* what, std::string_view detail);

// A fresh directory under the system's temporary one, removed at exit.
const std::filesystem::path& scratch_dir();

// Writes `content` to `dir/name`, creating directories on the way.
void write_file(const std::filesystem::path& path, std::string_view content);

// Host options as parsed (from a command line or a configuration file):
// either refused with status 2, ended by --help or --version with 0, or
// inside their documented limits, every drive letter mapped once.
void check_options(const host::ParseResult& result, std::string_view input);

// A headless virtual PC for one input, with the shell's state just loaded:
// drive C: (also the current directory) is drive_dir(), which holds a copy
// of the runtime directory's fonts, icons and cursor, so what a target
// writes there replaces what the shell would read. A fresh machine per
// input, so nothing one input did reaches the next.
class ShellMachine {
 public:
  ShellMachine();
  ~ShellMachine();
  ShellMachine(const ShellMachine&) = delete;
  ShellMachine& operator=(const ShellMachine&) = delete;
  static const std::filesystem::path& drive_dir();
  host::Machine& machine() { return *machine_; }
  // Live blocks on both heaps.
  size_t live_blocks();

 private:
  std::unique_ptr<host::Machine> machine_;
};

}  // namespace fuzz
