#include "iconlib.h"

#include <sstream>

namespace iconlib {

std::optional<std::vector<uint8_t>> compile_art(const std::string& text, unsigned width,
                                                unsigned height, std::string& error) {
  if (width == 0 || width % 8 != 0) {
    error = "width must be a multiple of 8";
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string line;
  unsigned line_no = 0, rows = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (rows == height) {
      error = "line " + std::to_string(line_no) + ": more than " + std::to_string(height) + " rows";
      return std::nullopt;
    }
    if (line.size() != width) {
      error = "line " + std::to_string(line_no) + ": " + std::to_string(line.size()) +
              " columns, expected " + std::to_string(width);
      return std::nullopt;
    }
    for (unsigned b = 0; b < width / 8; ++b) {
      uint8_t byte = 0;
      for (unsigned c = 0; c < 8; ++c) {
        char ch = line[b * 8 + c];
        if (ch == '#') byte |= uint8_t(0x80 >> c);
        else if (ch != '.') {
          error = "line " + std::to_string(line_no) + ": '" + std::string(1, ch) +
                  "' is neither '#' nor '.'";
          return std::nullopt;
        }
      }
      out.push_back(byte);
    }
    ++rows;
  }
  if (rows != height) {
    error = std::to_string(rows) + " rows, expected " + std::to_string(height);
    return std::nullopt;
  }
  return out;
}

}  // namespace iconlib
