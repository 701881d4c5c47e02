// The command line: one argument a line. Whatever it holds, parsing either
// refuses it with status 2, ends with --help or --version, or gives options
// inside their documented limits.
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/memory.h"
#include "host/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::lines(data, size, 64);
  args.insert(args.begin(), "orvandel");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  host::ParseResult result = host::parse_options(static_cast<int>(args.size()), argv.data());
  std::string text(reinterpret_cast<const char*>(data), size);
  if (result.exit_status) {
    if (*result.exit_status != 0 && *result.exit_status != 2) fuzz::fail("an unknown exit status", text);
    return 0;
  }
  const host::Options& o = result.options;
  if (o.scale < 0 || o.scale > 16) fuzz::fail("a scale out of range", text);
  if (o.near_heap != 0 && (o.near_heap < 1024 || o.near_heap > host::Memory::kMaxNearHeap))
    fuzz::fail("a near heap out of range", text);
  std::set<char> letters;
  for (const host::DriveOption& drive : o.drives) {
    if (drive.letter < 'A' || drive.letter > 'Z') fuzz::fail("a drive letter out of range", text);
    if (!letters.insert(drive.letter).second) fuzz::fail("a drive mapped twice", text);
    if (drive.host_dir.empty()) fuzz::fail("a drive without a directory", text);
  }
  return 0;
}
