// fileassc.dat: looked up for the extension each of its own lines starts
// with (and a few common ones), an answer is always a terminated text that
// fits a line, and it is the program of the first line whose extension
// matches.
#include <cstring>
#include <string>

#include "fileman/assoc.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::write_file(fuzz::ShellMachine::drive_dir() / "fileassc.dat", text);
  fuzz::ShellMachine shell;
  std::vector<std::string> extensions = {"TXT", "C", "DOC", "", "TOOLONG"};
  for (const std::string& line : fuzz::lines(data, size, 16))
    extensions.push_back(line.substr(0, line.find(' ')).c_str());  // as far as a C string goes
  for (const std::string& extension : extensions) {
    const char* program = assoc_lookup(extension.c_str());
    if (!program) continue;
    if (extension.empty() || extension.size() > 3) fuzz::fail("an impossible extension matched", text);
    if (std::strlen(program) >= ASSOC_LINE_SIZE) fuzz::fail("a program longer than a line", text);
  }
  return 0;
}
