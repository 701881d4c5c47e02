// PREFTOOL.COM: the configuration program. Edits the 23 values of setup.ini
// in the current directory; the shell reads the file again when this ends.
//
// A colour byte means a bit pattern in the two-colour modes and a colour
// number in the others, so a change of the video mode to the other family
// brings that family's colour set into the form (and into the file when it
// is saved), whatever the font size.
#include <cstdio>
#include <optional>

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
      f.hint = "6 or 14-19 (6 CGA 2 colours, 18 VGA 16 colours); add 32 for 16-pixel fonts";
    else if (i + 1 == SETUP_IDLE_LINE)
      f.hint = "Seconds without input before the screensaver starts; 0 switches it off";
    else if (i + 1 == SETUP_SAVER_LINE)
      f.hint = "A program in SCRNSVRS, for example STARS.EXE; empty for none";
    else
      f.hint = "Colour: 0 black, 255 white in two-colour modes; else 0-15 (0-255 in mode 19)";
    form.fields.push_back(f);
  }
  // The family the form's colours were made for: the loaded mode's.
  std::optional<ColourFamily> colours_for = mode_family(values[0]);
  // Brings the colour set of the mode's family into the fields when the mode
  // line now names the other family; the message says so.
  auto follow_mode = [&colours_for](std::vector<FormField>& fields) -> std::string {
    SetupValues now;
    for (int i = 0; i < SETUP_VALUES; ++i) now[static_cast<size_t>(i)] = fields[static_cast<size_t>(i)].value;
    const auto family = follow_mode_family(now, colours_for);
    if (!family) return "";
    for (int i = 0; i < SETUP_VALUES; ++i) fields[static_cast<size_t>(i)].value = now[static_cast<size_t>(i)];
    return *family == ColourFamily::TwoColour
               ? "Colours set for the two-colour modes (0 black, 255 white)."
               : "Colours set for the 16- and 256-colour modes.";
  };
  form.field_changed = [&follow_mode](std::vector<FormField>& fields, int field) {
    return field == 0 ? follow_mode(fields) : std::string();
  };
  form.save = [&path, &follow_mode](std::vector<FormField>& fields, int& bad) {
    if (!check_setup_value(0, fields[0].value).empty()) {
      bad = 0;
      return check_setup_value(0, fields[0].value);
    }
    follow_mode(fields);  // a mode changed and saved at once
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
