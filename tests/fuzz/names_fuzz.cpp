// The 8.3 name table of one host directory. Each input line is one host
// entry: its first byte's bits 0 and 1 say directory and executable, the rest
// is the host name. The table must give every entry exactly one valid,
// upper-case, unique DOS name; a valid 8.3 host name keeps its own unless an
// earlier one took it; and the result must not depend on the order in which
// the host listed the names. Every line is also read as a DOS path component
// and as a search pattern.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/dos/names.h"

namespace {

std::string describe(const std::vector<host::HostName>& names) {
  std::string out;
  for (const auto& h : names) out += h.name + (h.is_dir ? "/" : "") + (h.is_executable ? "*" : "") + "|";
  return out;
}

void check_table(const std::vector<host::HostName>& names) {
  const std::string input = describe(names);
  std::vector<host::NamedEntry> table = host::assign_dos_names(names);
  if (table.size() != names.size()) fuzz::fail("the table lost or invented entries", input);
  std::set<std::string> dos_names, host_names;
  for (const host::NamedEntry& e : table) {
    if (!host::is_valid_83(e.dos_name)) fuzz::fail("an invalid DOS name", e.dos_name + " in " + input);
    if (host::upper_ascii(e.dos_name) != e.dos_name) fuzz::fail("a DOS name in lower case", input);
    if (!dos_names.insert(e.dos_name).second) fuzz::fail("two entries share a DOS name", input);
    host_names.insert(e.host_name);
  }
  if (host_names.size() != names.size()) fuzz::fail("a host entry has no DOS name", input);
  if (!std::is_sorted(table.begin(), table.end(),
                      [](const auto& a, const auto& b) { return a.dos_name < b.dos_name; }))
    fuzz::fail("the table is not sorted by DOS name", input);

  // The first valid 8.3 name (in host-name order) of each upper-case
  // spelling keeps it, unless it is an extension-less program.
  std::map<std::string, std::string> owner;
  for (const host::NamedEntry& e : table) owner[e.host_name] = e.dos_name;
  std::set<std::string> claimed;
  std::vector<std::string> sorted;
  for (const auto& h : names) sorted.push_back(h.name);
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    const auto& h = *std::find_if(names.begin(), names.end(), [&](const auto& x) { return x.name == name; });
    bool plain_program = h.is_executable && !h.is_dir && name.find('.') == std::string::npos;
    if (plain_program || !host::is_valid_83(name)) continue;
    if (claimed.insert(host::upper_ascii(name)).second && owner[name] != host::upper_ascii(name))
      fuzz::fail("a valid 8.3 name lost its own spelling", name + " in " + input);
  }

  std::vector<host::HostName> reversed(names.rbegin(), names.rend());
  std::vector<host::NamedEntry> again = host::assign_dos_names(reversed);
  for (size_t i = 0; i < table.size(); ++i)
    if (again[i].dos_name != table[i].dos_name || again[i].host_name != table[i].host_name)
      fuzz::fail("the table depends on the host's listing order", input);
}

void check_component(const std::string& text) {
  for (bool wildcards : {false, true}) {
    auto component = host::dos_component(text, wildcards);
    if (!component) continue;
    if (!wildcards && !host::is_valid_83(*component)) fuzz::fail("a path component is not 8.3", text);
    auto pattern = host::fcb_pattern(*component);
    if (!pattern) fuzz::fail("a component is not a pattern", text);
    if (!wildcards && !host::fcb_matches(*pattern, *component))
      fuzz::fail("a name does not match itself as a pattern", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<host::HostName> names;
  std::set<std::string> seen;
  for (const std::string& line : fuzz::lines(data, size, 512)) {
    if (line.empty()) continue;
    check_component(line);
    std::string name = line.substr(1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || !seen.insert(name).second)
      continue;
    unsigned flags = static_cast<unsigned char>(line[0]);
    names.push_back({name, (flags & 1) != 0, (flags & 2) != 0});
  }
  check_table(names);
  return 0;
}
