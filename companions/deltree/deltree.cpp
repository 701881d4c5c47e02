// DELTREE: deletes files and directory trees (see lib/tree_ops.h).
#include <iostream>
#include <string>
#include <vector>

#include "lib/dos_env.h"
#include "lib/tree_ops.h"

// Runs the tree delete on the arguments after the program name, using the standard streams, and
// returns its status, pausing first when that is not zero.
int main(int argc, char** argv) {
  auto dos = companion::kernel_from_environment();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = companion::deltree(*dos, args, std::cin, std::cout);
  if (status != 0) companion::pause_after_failure(std::cout);
  std::cout.flush();
  return status;
}
