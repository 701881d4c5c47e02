// Build-time compiler of one-bit text art ('#' set, '.' clear, one character
// per pixel) into the packed rows of the icon (.ICO) and cursor formats.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace iconlib {

// Packs `height` rows of exactly `width` characters (width a multiple of 8),
// bit 7 of each byte the leftmost pixel. Blank lines and lines starting
// with ';' are comments. On a bad picture returns nothing and sets `error`
// (with the line number).
std::optional<std::vector<uint8_t>> compile_art(const std::string& text, unsigned width,
                                                unsigned height, std::string& error);

}  // namespace iconlib
