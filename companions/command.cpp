// COMMAND.COM: the command interpreter. "/C command" runs one command and
// ends, with the return code of a DOS program it ran; without it, an
// interactive prompt until EXIT.
#include <iostream>
#include <string>

#include "lib/command.h"
#include "lib/dos_env.h"

using namespace companion;

int main(int argc, char** argv) {
  auto dos = kernel_from_environment();
  CommandInterpreter shell(*dos, std::cout, run_host_program);
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (line.empty() && (a == "/C" || a == "/c")) {
      for (int j = i + 1; j < argc; ++j) line += (j > i + 1 ? " " : "") + std::string(argv[j]);
      shell.execute(line);
      std::cout.flush();
      return shell.last_code();
    }
  }
  std::cout << "\nOrvandel command interpreter version 1.2\n\n";
  for (;;) {
    std::cout << shell.prompt() << std::flush;
    if (!std::getline(std::cin, line)) break;
    if (!shell.execute(line)) break;
  }
  return 0;
}
