/*
 * Splits the text of an association file into lines, tells associations from other lines, checks a
 * single line and joins the lines again for saving. Parsing and formatting do not validate, so a
 * line of another form survives both. The first space is the one divider that the tests and both
 * accessors rely on.
 */
#include "assoc_file.h"

#include <cctype>

namespace companion {

bool AssocLine::is_association() const {
  // Without a space find() gives npos, far above 3, so the range test rejects that line too.
  const size_t space = text.find(' ');
  return space >= 1 && space <= 3 && space + 1 < text.size();
}

std::string AssocLine::extension() const { return text.substr(0, text.find(' ')); }
std::string AssocLine::program() const { return text.substr(text.find(' ') + 1); }

std::vector<AssocLine> parse_assoc(const std::string& text) {
  std::vector<AssocLine> lines;
  std::string line;
  bool pending = false;
  for (char c : text) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back({line});
      line.clear();
      pending = false;
      continue;
    }
    line += c;
    pending = true;
  }
  // Text after the last line feed is still a line: A, LF, B gives two lines, and a closing LF adds
  // no empty third.
  if (pending) lines.push_back({line});
  return lines;
}

std::string check_assoc_line(const std::string& line) {
  if (line.empty()) return "";
  if (line.size() > ASSOC_LINE_CHARS) return "A line holds at most 85 characters";
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20) return "No tabs or control characters";
  const size_t space = line.find(' ');
  if (space == std::string::npos || space == 0 || space > 3)
    return "Write the extension (1 to 3 characters), one space, then the program";
  for (size_t i = 0; i < space; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::islower(c)) return "The extension must be in capitals, as DOS lists names";
    if (c == '.' || c == '*' || c == '?') return "The extension without dot or wildcards";
  }
  if (space + 1 >= line.size() || line[space + 1] == ' ')
    return "One space after the extension, then the program";
  return "";
}

std::string format_assoc(const std::vector<AssocLine>& lines) {
  std::string out;
  for (const AssocLine& l : lines)
    if (!l.text.empty()) out += l.text + "\r\n";
  return out;
}

}  // namespace companion
