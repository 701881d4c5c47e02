// DOS path parsing over a small host tree. C: is a scratch directory and D:
// one of its subdirectories; each input line is one call, chosen by its
// first byte: 'c' change directory, 'n' the host path of a new entry, 'f'
// find first and next, anything else the host path of an existing entry.
// Whatever the path, the host path it reaches lies inside its drive's root,
// the current directory stays a valid DOS directory of at most 63
// characters, and found names are 8.3.
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "host/dos/kernel.h"
#include "host/dos/names.h"

namespace fs = std::filesystem;

namespace {

struct Tree {
  std::string c_root, d_root;
  Tree() {
    fs::path c = fuzz::scratch_dir() / "c";
    fuzz::write_file(c / "README.TXT", "read me\n");
    fuzz::write_file(c / "notes.markdown", "# notes\n");
    fuzz::write_file(c / "Long Directory Name" / "inner file.txt", "x");
    fuzz::write_file(c / "DOS" / "UTIL" / "SORT.EXE", "");
    fuzz::write_file(c / "DOS" / "tool", "#!/bin/sh\n");
    fs::permissions(c / "DOS" / "tool", fs::perms::owner_all);
    fs::create_directories(c / "EMPTY");
    c_root = c.string();
    d_root = (c / "DOS").string();
  }
};

const Tree& tree() {
  static Tree t;
  return t;
}

bool inside(const std::string& host, const std::string& root) {
  return host == root || (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                          host[root.size()] == '/');
}

void check_directory(host::DosKernel& kernel, uint8_t drive, const std::string& input) {
  char buffer[64];
  std::memset(buffer, 0x55, sizeof buffer);
  if (kernel.get_directory(drive, buffer) != 0) return;
  if (std::memchr(buffer, '\0', sizeof buffer) == nullptr) fuzz::fail("47h left no terminator", input);
  std::string dir = buffer;
  size_t start = 0;
  while (!dir.empty() && start <= dir.size()) {
    size_t end = dir.find('\\', start);
    std::string component = dir.substr(start, end - start);
    if (!host::is_valid_83(component) || host::upper_ascii(component) != component)
      fuzz::fail("the current directory is not a DOS path", dir + " after " + input);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Tree& t = tree();
  host::Options options;
  options.drives = {{'C', t.c_root, false}, {'D', t.d_root, true}};
  options.host_cwd = t.c_root;
  host::DosKernel kernel(options, [](uint16_t, uint16_t) -> uint8_t { return 3; });
  FindRecord record{};
  kernel.set_dta(&record);

  for (const std::string& line : fuzz::lines(data, size, 64)) {
    if (line.empty()) continue;
    const char op = line[0];
    const std::string path = line.substr(1);
    uint8_t drive = kernel.get_drive();
    if (path.size() >= 2 && path[1] == ':') drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A');
    const std::string& root = drive == 3 ? t.d_root : t.c_root;
    if (op == 'c') {
      kernel.change_directory(path.c_str());
      check_directory(kernel, 3, line);
      check_directory(kernel, 4, line);
    } else if (op == 'f') {
      int found = 0;
      for (uint16_t e = kernel.find_first(path.c_str(), 0x16); e == 0 && found < 64; e = kernel.find_next()) {
        std::string name(record.name, strnlen(record.name, sizeof record.name));
        if (name.size() == sizeof record.name) fuzz::fail("a found name is not terminated", line);
        if (name != "." && name != ".." && !host::is_valid_83(name)) fuzz::fail("a found name is not 8.3", name);
        ++found;
      }
    } else {
      uint16_t error = 0;
      auto host_path = kernel.host_path(path.c_str(), &error, op != 'n');
      if (host_path && !inside(*host_path, root))
        fuzz::fail("a path left its drive", line + " -> " + *host_path);
      if (host_path && op != 'n' && !fs::exists(*host_path))
        fuzz::fail("an existing path names nothing", line + " -> " + *host_path);
    }
  }
  return 0;
}
