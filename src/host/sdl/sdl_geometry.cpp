/*
 * Pure integer arithmetic that fits a 4:3 picture into a window, sizes its texture and maps window
 * positions back to picture pixels, with empty sizes answered by fallback values instead of a
 * division by zero.
 */
#include "host/sdl/sdl_geometry.h"

#include <algorithm>

namespace host::sdl {

namespace {
constexpr int kBaseW = 640;
constexpr int kBaseH = 480;
}  // namespace

double pixel_aspect(int w, int h) {
  if (w <= 0 || h <= 0) return 1.0;
  return (4.0 / 3.0) / (static_cast<double>(w) / h);
}

Rect picture_rect(int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return {0, 0, 0, 0};
  // Whole 4:3 steps, so the picture is exactly 4:3 and a 4:3 window is
  // filled to the pixel.
  int unit = std::min(window_w / 4, window_h / 3);
  // A 1000 x 700 window gives unit 233, so 932 x 699 at (34, 0).
  int w = unit * 4, h = unit * 3;
  return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

Prescale prescale_factors(int src_w, int src_h, int dst_w, int dst_h, int max_texture) {
  auto factor = [max_texture](int src, int dst) {
    if (src <= 0) return 1;
    // A destination smaller than the source divides to 0, raised to 1 so the texture never
    // vanishes.
    int k = std::max(1, dst / src);
    return std::max(1, std::min(k, max_texture / src));
  };
  return {factor(src_w, dst_w), factor(src_h, dst_h)};
}

std::pair<int, int> window_to_picture(int wx, int wy, const Rect& dest, int src_w, int src_h) {
  auto map = [](int pos, int start, int extent, int src) {
    if (extent <= 0 || src <= 0) return 0;
    // Widened before multiplying so the product cannot overflow int; with start 34, extent 932 and
    // src 640, position 500 gives 320.
    long long v = static_cast<long long>(pos - start) * src / extent;
    if (pos < start) v = 0;
    return static_cast<int>(std::clamp<long long>(v, 0, src - 1));
  };
  return {map(wx, dest.x, dest.w, src_w), map(wy, dest.y, dest.h, src_h)};
}

std::pair<int, int> default_window_size(int scale, int usable_w, int usable_h) {
  // An explicit scale ignores the usable area.
  if (scale > 0) return {kBaseW * scale, kBaseH * scale};
  int n = std::min(usable_w / kBaseW, usable_h / kBaseH);
  if (n >= 1) return {kBaseW * n, kBaseH * n};
  Rect fit = picture_rect(usable_w, usable_h);
  if (fit.w <= 0) return {kBaseW, kBaseH};
  return {fit.w, fit.h};
}

}  // namespace host::sdl
