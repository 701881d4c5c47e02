// PREFTOOL.COM: the configuration program. Edits the 23 values of setup.ini
// in the current directory; the shell reads the file again when this ends.
#include <cstdio>

#include "lib/files.h"
#include "lib/form.h"
#include "lib/setup_file.h"

using namespace companion;

int main() {
  const std::string path = find_case_insensitive("", "setup.ini");
  const auto text = read_text_file(path);
  const SetupValues values = text ? parse_setup(*text) : default_setup();

  Form form;
  form.title = "Orvandel configuration - " + path;
  for (int i = 0; i < SETUP_VALUES; ++i) {
    const SetupLine& line = setup_lines()[i];
    FormField f;
    f.label = line.name;
    f.value = values[static_cast<size_t>(i)];
    f.max_length = SETUP_LINE_CHARS;
    if (i == 0)
      f.hint = "6 = CGA 640x200 mono, 50 = VGA 640x480 16 colours (VGA modes: mode + 32)";
    else if (i + 1 == SETUP_IDLE_LINE)
      f.hint = "Seconds without input before the screensaver starts; 0 switches it off";
    else if (i + 1 == SETUP_SAVER_LINE)
      f.hint = "A program in SCRNSVRS, for example STARS.EXE; empty for none";
    else
      f.hint = "Colour 0-255: CGA 0 black, 1 white; VGA 0-15 the 16 colours";
    form.fields.push_back(f);
  }
  form.save = [&path](const std::vector<FormField>& fields, int& bad) {
    SetupValues out;
    for (int i = 0; i < SETUP_VALUES; ++i) {
      out[static_cast<size_t>(i)] = fields[static_cast<size_t>(i)].value;
      const std::string error = check_setup_value(i, out[static_cast<size_t>(i)]);
      if (!error.empty()) {
        bad = i;
        return error;
      }
    }
    return write_file_atomically(path, format_setup(out));
  };
  run_form(form);
  return 0;
}
