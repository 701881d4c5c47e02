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

// The desktop's application icon (RGBA, `size` x `size`, size a multiple of
// 48) drawn from packed 40 x 20 icon art: each art pixel becomes `size`/48
// wide and twice that tall, as on the tall-pixel CGA screen the art is drawn
// for, on a rounded tile of the default desktop colour; ink is black and
// the clear pixels the ink encloses are white. Pixels are 0xRRGGBBAA.
std::vector<uint32_t> render_app_icon(const std::vector<uint8_t>& art, unsigned size);

}  // namespace iconlib
