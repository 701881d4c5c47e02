// Shortcut files (DESKTOP\NAME.LNK): six fields separated by ';' and no line
// break: program;label;x;y;use_run_dialog;icon path. The shell reads each of
// the first five up to its ';' and the icon path up to the end of the file.
#pragma once
#include <string>

namespace companion {

struct Shortcut {
  std::string program;         // up to 80 characters
  std::string label;           // up to 32
  std::string x = "20";        // signed decimals of up to 5 characters
  std::string y = "90";
  std::string use_run_dialog = "0";  // 0 starts the program, 1 opens the Run dialog
  std::string icon_path;       // up to 80, may be empty
};

// The fields of an existing file; missing ones stay empty. A line break at
// the end (which the shell would take into the icon path) is left out.
Shortcut parse_shortcut(const std::string& text);
// "" when the shortcut can be written so that the shell reads it back
// field for field, else a message naming the field.
std::string check_shortcut(const Shortcut& s);
std::string format_shortcut(const Shortcut& s);

// The file name part of the argument (after the last '\' or '/') must be a
// valid 8.3 name with the extension LNK, since the shell lists only
// DESKTOP\*.LNK. A name without extension gets ".LNK" added. Returns "" and
// sets `fixed`, or a message.
std::string check_shortcut_file_name(const std::string& path, std::string& fixed);

}  // namespace companion
