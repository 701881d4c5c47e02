// The command line: one argument a line. Whatever it holds, parsing either
// refuses it with status 2, ends with --help or --version, or gives options
// inside their documented limits. (--conf, which reads a file, has a target
// of its own: here it would make the fuzzer read whatever file it names.)
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::lines(data, size, 64);
  args.insert(args.begin(), "orvandel");
  for (std::string& arg : args)
    if (arg == "--conf") arg = "--headless";
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  host::ParseResult result = host::parse_options(static_cast<int>(args.size()), argv.data());
  fuzz::check_options(result, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
