/*
 * Turns text art into packed one-bit rows, and packed 40 x 20 art into a square RGBA image. The
 * packer checks the picture line by line and gives up at the first fault, so a returned vector
 * always holds height * width / 8 bytes. The renderer relies on that layout: it flood-fills the
 * clear area from the border, then colours each output pixel by the art pixel it falls on.
 */
#include "iconlib.h"

#include <sstream>
#include <utility>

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
    // Skipped lines were already counted in line_no, so error messages match the file, but they
    // use up no row.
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
        // The first character lands in the top bit: "#......#" packs to 0x81.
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
  // Only too few rows can get here, since an extra one returned inside the loop.
  if (rows != height) {
    error = std::to_string(rows) + " rows, expected " + std::to_string(height);
    return std::nullopt;
  }
  return out;
}

std::vector<uint32_t> render_app_icon(const std::vector<uint8_t>& art, unsigned size) {
  constexpr unsigned kW = 40, kH = 20;
  constexpr uint32_t kTile = 0x00AAAAFF, kInk = 0x000000FF, kPaper = 0xFFFFFFFF, kNone = 0;
  auto ink = [&](unsigned x, unsigned y) { return (art[y * (kW / 8) + x / 8] & (0x80 >> (x % 8))) != 0; };
  // Clear pixels reachable from the edge without crossing ink are outside.
  std::vector<bool> outside(kW * kH, false);
  std::vector<std::pair<unsigned, unsigned>> todo;
  for (unsigned x = 0; x < kW; ++x) todo.insert(todo.end(), {{x, 0}, {x, kH - 1}});
  for (unsigned y = 0; y < kH; ++y) todo.insert(todo.end(), {{0, y}, {kW - 1, y}});
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    // Stepping left or up from 0 wraps to a huge unsigned value, which the bounds tests reject;
    // they must come before the indexing.
    if (x >= kW || y >= kH || outside[y * kW + x] || ink(x, y)) continue;
    outside[y * kW + x] = true;
    // Spreading in four directions only lets ink that touches diagonally still close an outline.
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  // At size 96, k is 2 and the art covers 80 x 80 pixels, leaving a margin of 8 on each side.
  unsigned k = size / 48, margin = 4 * k, radius = 6 * k;
  std::vector<uint32_t> out(size * size, kTile);
  for (unsigned y = 0; y < size; ++y) {
    for (unsigned x = 0; x < size; ++x) {
      // Rounded corners: outside the corner circles is transparent.
      unsigned cx = x < radius ? radius - x : x >= size - radius ? x - (size - radius) + 1 : 0;
      unsigned cy = y < radius ? radius - y : y >= size - radius ? y - (size - radius) + 1 : 0;
      if (cx * cx + cy * cy > radius * radius) out[y * size + x] = kNone;
      if (x < margin || y < margin || x >= margin + kW * k || y >= margin + kH * 2 * k) continue;
      unsigned ax = (x - margin) / k, ay = (y - margin) / (2 * k);
      if (ink(ax, ay)) out[y * size + x] = kInk;
      else if (!outside[ay * kW + ax]) out[y * size + x] = kPaper;
    }
  }
  return out;
}

}  // namespace iconlib
