// LINKMAKE.COM FILE: the shortcut editor. Creates or edits the shortcut
// file named by its argument (DESKTOP\NAME.LNK, or the host path the program
// runner made of it); the shell reads the desktop again when this ends.
#include <cstdio>
#include <filesystem>

#include "lib/dos_env.h"
#include "lib/files.h"
#include "lib/form.h"
#include "lib/lnk_file.h"

using namespace companion;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: LINKMAKE DESKTOP\\NAME.LNK\n");
    return 2;
  }
  std::string name;
  const std::string name_error = check_shortcut_file_name(argv[1], name);
  if (!name_error.empty()) {
    std::fprintf(stderr, "LINKMAKE: %s\n", name_error.c_str());
    return 2;
  }
  auto dos = kernel_from_environment();
  const std::string path = resolve_path(*dos, name);
  if (path.empty() || !std::filesystem::is_directory(std::filesystem::path(path).parent_path().empty()
                                                         ? "."
                                                         : std::filesystem::path(path).parent_path())) {
    std::fprintf(stderr, "LINKMAKE: the directory of %s does not exist\n", name.c_str());
    return 2;
  }
  const auto text = read_text_file(path);
  Shortcut s = text ? parse_shortcut(*text) : Shortcut{};

  Form form;
  // The runner hands over a host path; the user named it in DOS terms.
  form.title = std::string(text ? "Shortcut " : "New shortcut ") + shown_path(*dos, path, name);
  form.fields = {
      {"Program", s.program, 80, "The program to start, e.g. C:\\TOOLS\\EDIT.EXE or a name on the PATH"},
      {"Label", s.label, 32, "The text under the icon"},
      {"Column", s.x, 5, "Where the icon sits: x in screen pixels"},
      {"Row", s.y, 5, "Where the icon sits: y in screen pixels"},
      {"Run dialog", s.use_run_dialog, 1, "0 starts the program, 1 opens the Run dialog with it"},
      {"Icon file", s.icon_path, 80, "A 100-byte .ICO file, e.g. ICONS\\RUNPRMPT.ICO; may be empty"},
  };
  form.save = [&path](const std::vector<FormField>& f, int& bad) {
    Shortcut out{f[0].value, f[1].value, f[2].value, f[3].value, f[4].value, f[5].value};
    const std::string error = check_shortcut(out);
    if (!error.empty()) {
      const std::string field = error.substr(0, error.find(':'));
      for (size_t i = 0; i < f.size(); ++i)
        if (f[i].label == field) bad = static_cast<int>(i);
      return error;
    }
    return write_file_atomically(path, format_shortcut(out));
  };
  run_form(form);
  return 0;
}
