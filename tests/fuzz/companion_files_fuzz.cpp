// The companions' readers and writers of the shell's files (PREFTOOL's
// setup.ini, LINKMAKE's shortcut files, TYPEMAP's fileassc.dat): whatever a
// file holds, what the editor accepts and writes back reads back the same,
// so saving loses nothing. The input's first byte picks the file kind.
#include <string>

#include "fuzz_support.h"
#include "lib/assoc_file.h"
#include "lib/lnk_file.h"
#include "lib/setup_file.h"

namespace {

using namespace companion;

void setup_round_trip(const std::string& text) {
  const SetupValues values = parse_setup(text);
  for (int i = 0; i < SETUP_VALUES; ++i)
    if (!check_setup_value(i, values[static_cast<size_t>(i)]).empty()) return;
  if (parse_setup(format_setup(values)) != values) fuzz::fail("setup.ini changed when saved", text);
}

void shortcut_round_trip(const std::string& text) {
  const Shortcut s = parse_shortcut(text);
  if (!check_shortcut(s).empty()) return;
  const Shortcut again = parse_shortcut(format_shortcut(s));
  if (again.program != s.program || again.label != s.label || again.x != s.x || again.y != s.y ||
      again.use_run_dialog != s.use_run_dialog || again.icon_path != s.icon_path)
    fuzz::fail("a shortcut changed when saved", text);
}

void assoc_round_trip(const std::string& text) {
  std::vector<std::string> kept;
  for (const AssocLine& line : parse_assoc(text))
    if (!line.text.empty()) kept.push_back(line.text);
  std::vector<std::string> again;
  for (const AssocLine& line : parse_assoc(format_assoc(parse_assoc(text))))
    if (!line.text.empty()) again.push_back(line.text);
  if (again != kept) fuzz::fail("fileassc.dat changed when saved", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: setup_round_trip(text); break;
    case 1: shortcut_round_trip(text); break;
    default: assoc_round_trip(text); break;
  }
  return 0;
}
