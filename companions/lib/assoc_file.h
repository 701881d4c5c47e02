// fileassc.dat: one association a line, the extension (1 to 3 characters,
// compared with the listed upper-case extension byte for byte), one space,
// and the program. A line holds at most 85 characters. The shell ignores
// lines of any other form; the editor keeps them as they are.
#pragma once
#include <string>
#include <vector>

namespace companion {

enum { ASSOC_LINE_CHARS = 85 };

struct AssocLine {
  std::string text;  // the line without its line end
  bool is_association() const;
  std::string extension() const;  // only for associations
  std::string program() const;
};

// The file's lines, CR dropped, up to a Ctrl-Z.
std::vector<AssocLine> parse_assoc(const std::string& text);
// "" for a line the shell reads as intended: empty (dropped on saving) or
// EXT program with an upper-case extension and a program; else a message.
std::string check_assoc_line(const std::string& line);
// CR LF after every line; empty lines are left out.
std::string format_assoc(const std::vector<AssocLine>& lines);

}  // namespace companion
