// TYPEMAP.COM: the file-types editor. Edits fileassc.dat in the current
// directory, one association a row: the extension, one space, the program.
#include "lib/assoc_file.h"
#include "lib/files.h"
#include "lib/form.h"

using namespace companion;

namespace {

FormField row(const std::string& text) {
  FormField f;
  f.label = "Type";
  f.value = text;
  f.max_length = ASSOC_LINE_CHARS;
  f.hint = "EXT program, for example TXT C:\\DOS\\EDIT.COM";
  return f;
}

}  // namespace

int main() {
  const std::string path = find_case_insensitive("", "fileassc.dat");
  const auto text = read_text_file(path);
  const std::vector<AssocLine> loaded = text ? parse_assoc(*text) : std::vector<AssocLine>{};

  Form form;
  form.title = "File types - " + path;
  form.rows_editable = true;
  form.new_row = [] { return row(""); };
  for (const AssocLine& l : loaded) form.fields.push_back(row(l.text));
  form.save = [&](const std::vector<FormField>& fields, int& bad) {
    std::vector<AssocLine> out;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& v = fields[i].value;
      // Lines kept from the file as they were are written back untouched,
      // whatever their form; what the user typed must be an association.
      bool unchanged = false;
      for (const AssocLine& l : loaded) unchanged = unchanged || l.text == v;
      const std::string error = unchanged ? "" : check_assoc_line(v);
      if (!error.empty()) {
        bad = static_cast<int>(i);
        return error;
      }
      out.push_back({v});
    }
    return write_file_atomically(path, format_assoc(out));
  };
  run_form(form);
  return 0;
}
