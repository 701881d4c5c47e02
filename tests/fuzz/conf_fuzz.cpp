// The configuration file (--conf FILE): whatever it holds, it is refused
// with its file and line and status 2, or gives options inside their limits.
#include <string>

#include "fuzz_support.h"
#include "host/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string path = (fuzz::scratch_dir() / "orvandel.conf").string();
  fuzz::write_file(path, text);
  std::string args[] = {"orvandel", "--conf", path};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  fuzz::check_options(host::parse_options(3, argv), text);
  return 0;
}
