/*
 * Converts shortcut files between their one-line text and a Shortcut, and checks what a user typed
 * before it is written. parse_shortcut accepts any text and reports nothing, so check_shortcut is
 * the step that finds bad fields and has to come before format_shortcut, which joins the fields as
 * they are. The file name is checked separately from the content.
 */
#include "lnk_file.h"

#include <cctype>
#include <cstdlib>

#include "host/dos/names.h"

namespace companion {
namespace {

bool plain_text(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// A signed decimal the shell's conversion reads back unchanged.
bool plain_number(const std::string& s, long low, long high) {
  // On an empty string s[0] is the terminating null, so i stays 0 and equals the size; that and a
  // lone "-" are refused by the next line.
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  // Too many digits make strtol return the limit of long, which the range test then refuses.
  const long n = std::strtol(s.c_str(), nullptr, 10);
  return n >= low && n <= high;
}

}  // namespace

Shortcut parse_shortcut(const std::string& text) {
  Shortcut s;
  std::string* fields[] = {&s.program, &s.label, &s.x, &s.y, &s.use_run_dialog};
  size_t at = 0;
  for (std::string* f : fields) {
    // Drops the defaults of Shortcut, so a field missing from the file reads as empty and not as
    // "20" or "90".
    f->clear();
    const size_t end = text.find(';', at);
    if (end == std::string::npos) {
      *f = text.substr(std::min(at, text.size()));
      // Puts every later field at the end of the text, where it reads as empty: "EDIT;Ed;20" gives
      // program, label and x, and nothing for the rest.
      at = text.size();
      continue;
    }
    *f = text.substr(at, end - at);
    at = end + 1;
  }
  // Takes the whole remainder, ';' included, which is why check_shortcut allows that character in
  // the icon path alone.
  s.icon_path = text.substr(std::min(at, text.size()));
  while (!s.icon_path.empty() && (s.icon_path.back() == '\n' || s.icon_path.back() == '\r'))
    s.icon_path.pop_back();
  return s;
}

std::string check_shortcut(const Shortcut& s) {
  struct Text {
    const char* name;
    const std::string& value;
    size_t capacity;
    bool semicolon_ok;
  };
  const Text texts[] = {{"Program", s.program, 80, false},
                        {"Label", s.label, 32, false},
                        {"Icon file", s.icon_path, 80, true}};
  if (s.program.empty()) return "Program: the program to start is needed";
  for (const Text& t : texts) {
    if (t.value.size() > t.capacity)
      return std::string(t.name) + ": at most " + std::to_string(t.capacity) + " characters";
    if (!plain_text(t.value)) return std::string(t.name) + ": no control characters";
    if (!t.semicolon_ok && t.value.find(';') != std::string::npos)
      return std::string(t.name) + ": ';' separates the fields and cannot be used";
  }
  if (!plain_number(s.x, -9999, 32767)) return "Column: a whole number from -9999 to 32767";
  if (!plain_number(s.y, -9999, 32767)) return "Row: a whole number from -9999 to 32767";
  if (s.use_run_dialog != "0" && s.use_run_dialog != "1")
    return "Run dialog: 0 starts the program, 1 opens the Run dialog";
  return "";
}

std::string format_shortcut(const Shortcut& s) {
  return s.program + ';' + s.label + ';' + s.x + ';' + s.y + ';' + s.use_run_dialog + ';' +
         s.icon_path;
}

std::string check_shortcut_file_name(const std::string& path, std::string& fixed) {
  const size_t slash = path.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "Give the shortcut a file name, for example DESKTOP\\EDITOR.LNK";
  // Added before the 8.3 check so that the complete name is tested: "DESKTOP\EDITOR" ends up as
  // "DESKTOP\EDITOR.LNK".
  if (name.find('.') == std::string::npos) name += ".LNK";
  if (!host::is_valid_83(name))
    return "\"" + name + "\" is not a DOS file name (up to 8 letters, a dot and LNK)";
  // Compared in upper case, so "editor.lnk" passes, and `fixed` keeps the user's spelling.
  const std::string ext = host::upper_ascii(name.substr(name.find('.') + 1));
  if (ext != "LNK") return "The desktop reads only .LNK files: name it " +
                           name.substr(0, name.find('.')) + ".LNK";
  fixed = dir + name;
  return "";
}

}  // namespace companion
