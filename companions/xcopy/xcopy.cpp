// XCOPY: copies a file or a directory tree (see lib/tree_ops.h).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "lib/dos_env.h"
#include "lib/tree_ops.h"

int main(int argc, char** argv) {
  // The lines of progress go out in bursts (the copier flushes), not one
  // write to the terminal each.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  auto dos = companion::kernel_from_environment();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = companion::xcopy(*dos, args, std::cout);
  if (status != 0) companion::pause_after_failure(std::cout);
  std::cout.flush();
  return status;
}
