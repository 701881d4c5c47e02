#include "setup_file.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace companion {

const std::array<SetupLine, SETUP_VALUES>& setup_lines() {
  // Rows are found by position alone, so moving one changes which line of the file its name, range
  // and default belong to.
  static const std::array<SetupLine, SETUP_VALUES> lines = {{
      {"Video mode (6 CGA, 50 VGA)", 6, 51, 6},
      {"Active title bar", 0, 255, 0},
      {"Inactive title bar", 0, 255, 0},
      {"Title text", 0, 255, 1},
      {"Window", 0, 255, 1},
      {"Menu", 0, 255, 1},
      {"Selected menu row", 0, 255, 0},
      {"Menu row line", 0, 255, 0},
      {"Selected menu text", 0, 255, 1},
      {"Text", 0, 255, 0},
      {"Light frame side", 0, 255, 0},
      {"Dark frame side", 0, 255, 0},
      {"Desktop", 0, 255, 255},
      {"Selected icon label", 0, 255, 0},
      {"Icon label", 0, 255, 0},
      {"Text field", 0, 255, 1},
      {"Text field in use", 0, 255, 1},
      {"Field text", 0, 255, 0},
      {"Selected list text", 0, 255, 1},
      {"Scroll-bar track", 0, 255, 0},
      {"Selected list row", 0, 255, 0},
      {"Idle seconds (0 = off)", 0, 65535, 0},
      {"Screensaver (SCRNSVRS)", 0, 0, 0},
  }};
  return lines;
}

SetupValues default_setup() {
  SetupValues values;
  // Stops before the saver line, which stays empty because its default is no screensaver.
  for (int i = 0; i < SETUP_VALUES - 1; ++i) values[i] = std::to_string(setup_lines()[i].fallback);
  return values;
}

namespace {

// The shell's conversion: blanks, a sign, digits to the first other
// character, kept as 16 bits; lines 1 to 21 keep the low byte.
long shell_number(const std::string& text, int line) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Overflow does no harm: unsigned arithmetic wraps and the low 16 bits stay right. "70000" on
  // the idle line gives 4464, and text without digits gives 0.
  unsigned long n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    n = n * 10 + static_cast<unsigned long>(text[i] - '0');
  // Negating in unsigned arithmetic gives the two's complement: "-1" becomes 65535, of which a
  // colour line keeps 255.
  uint16_t word = static_cast<uint16_t>(negative ? 0u - n : n);
  return line + 1 == SETUP_IDLE_LINE ? word : static_cast<uint8_t>(word);
}

}  // namespace

SetupValues parse_setup(const std::string& text) {
  SetupValues values;
  size_t at = 0;
  for (int line = 0; line < SETUP_VALUES; ++line) {
    std::string value;
    while (at < text.size()) {
      const char c = text[at++];
      if (c == '\x1a') {
        // Ends this line with what it has so far and leaves nothing for the later ones, so they
        // read as 0, or empty for the saver.
        at = text.size();
        break;
      }
      if (c == '\r') continue;
      if (c == '\n') break;
      // Tested after CR and LF, so a line of exactly 12 characters ends normally. In
      // "1234567890123456" the 3 after the first twelve is consumed and lost, and the next line
      // starts with "456".
      if (value.size() == SETUP_LINE_CHARS) break;  // the 13th is dropped
      value += c;
    }
    values[line] = line + 1 == SETUP_SAVER_LINE ? value : std::to_string(shell_number(value, line));
  }
  return values;
}

// `index` must be 0 to 22, as it is used on the table without a check. The saver line returns
// early because its range in the table is only a filler.
std::string check_setup_value(int index, const std::string& value) {
  const SetupLine& line = setup_lines()[index];
  const std::string where = "Line " + std::to_string(index + 1) + " (" + line.name + ")";
  if (value.size() > SETUP_LINE_CHARS) return where + ": at most 12 characters";
  if (index + 1 == SETUP_SAVER_LINE) {
    for (char c : value) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || c == '\\' || c == '/' || c == ':' || c == ' ')
        return where + ": a plain file name such as STARS.EXE";
    }
    return "";
  }
  if (value.empty()) return where + ": a number is needed";
  for (char c : value)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return where + ": digits only";
  // The range 6 to 51 in the table also holds numbers that select no drawable mode, such as 30, so
  // the mode itself is tested first.
  if (index == 0 && !mode_family(value))
    return where + ": 6 or 14-19 with the 8-pixel fonts, 38 or 46-51 with the 16-pixel fonts";
  const long n = std::strtol(value.c_str(), nullptr, 10);
  if (n < line.minimum || n > line.maximum)
    return where + ": from " + std::to_string(line.minimum) + " to " + std::to_string(line.maximum);
  return "";
}

std::optional<ColourFamily> mode_family(const std::string& mode_line) {
  if (mode_line.empty() || mode_line.size() > 3 ||
      mode_line.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  long mode = std::strtol(mode_line.c_str(), nullptr, 10);
  // "50" becomes 18 and is Indexed, "38" becomes 6 and is TwoColour; "20" becomes -12 and matches
  // no case.
  if (mode >= 20) mode -= 32;  // the 16-pixel fonts
  switch (mode) {
    case 6: case 14: case 15: case 17: return ColourFamily::TwoColour;
    case 16: case 18: case 19: return ColourFamily::Indexed;
    default: return std::nullopt;
  }
}

const std::array<long, SETUP_COLOURS>& colour_set(ColourFamily family) {
  // Taken from the table's fallbacks, so these colours and default_setup() can't drift apart.
  static const std::array<long, SETUP_COLOURS> two_colour = [] {
    std::array<long, SETUP_COLOURS> set{};
    for (int i = 0; i < SETUP_COLOURS; ++i) set[i] = setup_lines()[SETUP_FIRST_COLOUR + i].fallback;
    return set;
  }();
  // Blue title bars with white text, grey windows, a cyan desktop.
  static const std::array<long, SETUP_COLOURS> indexed = {1, 8, 15, 7, 7, 1, 8, 15, 0, 15,
                                                          8, 3, 15, 0, 15, 11, 0, 15, 8, 1};
  return family == ColourFamily::TwoColour ? two_colour : indexed;
}

std::optional<ColourFamily> follow_mode_family(SetupValues& values,
                                               std::optional<ColourFamily>& colours_for) {
  const auto family = mode_family(values[0]);
  // An unknown mode, perhaps half typed, leaves the colours alone. Going from "6" to "14" stays in
  // one family and keeps the user's colours; "6" to "50" replaces all twenty. An empty
  // `colours_for` equals no family, so the first valid mode also fills them in.
  if (!family || family == colours_for) return std::nullopt;
  colours_for = family;
  for (int i = 0; i < SETUP_COLOURS; ++i)
    values[SETUP_FIRST_COLOUR + i] = std::to_string(colour_set(*family)[i]);
  return family;
}

std::string format_setup(const SetupValues& values) {
  std::string out;
  // The last line gets its CR LF too, even when the saver name is empty, so the file has 23
  // complete lines.
  for (const std::string& v : values) out += v + "\r\n";
  return out;
}

}  // namespace companion
