// Where the emulated picture goes in the window, as pure functions.
//
// Every mode is shown at 4:3, whatever its pixel count: 640x200 gets tall
// pixels, 640x480 square ones. The picture is made sharp by scaling it in
// two steps: an integer nearest-neighbour prescale on each axis (every
// emulated pixel becomes a whole block of texels), then a linear scale of
// that texture to the destination, which only blends the block edges.
#pragma once
#include <utility>

namespace host::sdl {

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// The emulated picture's pixel aspect (width over height of one pixel) when
// a w x h picture fills a 4:3 screen, (4/3) / (w/h): 1.0 for 640x480, 5/12
// for 640x200 (tall pixels).
double pixel_aspect(int w, int h);

// The largest 4:3 rectangle inside a window of this size, centred (bars
// left and right or above and below).
Rect picture_rect(int window_w, int window_h);

// Integer prescale factors for a src_w x src_h picture shown in a dst_w x
// dst_h rectangle: the largest whole multiples that do not exceed the
// destination (at least 1), limited so the texture stays under max_texture
// texels on each side.
struct Prescale {
  int x, y;
  bool operator==(const Prescale&) const = default;
};
Prescale prescale_factors(int src_w, int src_h, int dst_w, int dst_h, int max_texture = 8192);

// The emulated pixel under window position (wx, wy) when the picture of
// src_w x src_h is drawn in `dest`; positions outside the picture clamp to
// its nearest edge.
std::pair<int, int> window_to_picture(int wx, int wy, const Rect& dest, int src_w, int src_h);

// The window's first size: `scale` x 640x480 when scale > 0, else the
// largest whole multiple of 640x480 that fits the usable screen area (and
// a 4:3 fit of that area when even one does not).
std::pair<int, int> default_window_size(int scale, int usable_w, int usable_h);

}  // namespace host::sdl
