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
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace fuzz
