// Where the picture goes in the SDL window: 4:3 letterboxing, the integer
// prescale of sharp scaling, and window positions back to emulated pixels.
#include "host/sdl/sdl_geometry.h"

#include <gtest/gtest.h>

namespace {

using host::sdl::Prescale;
using host::sdl::Rect;

TEST(SdlGeometry, PixelAspectMakesEveryModeFourByThree) {
  EXPECT_DOUBLE_EQ(host::sdl::pixel_aspect(640, 480), 1.0);
  EXPECT_DOUBLE_EQ(host::sdl::pixel_aspect(640, 200), 5.0 / 12.0);
  EXPECT_DOUBLE_EQ(host::sdl::pixel_aspect(320, 200), 5.0 / 6.0);
  EXPECT_DOUBLE_EQ(host::sdl::pixel_aspect(640, 350), 4.0 / 3.0 * 350 / 640);
}

TEST(SdlGeometry, PictureIsTheLargestCentredFourByThree) {
  struct Case {
    int w, h;
    Rect rect;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},       // exact
      {1920, 1080, {240, 0, 1440, 1080}}, // bars left and right
      {800, 1000, {0, 200, 800, 600}},    // bars above and below
      {641, 480, {0, 0, 640, 480}},       // an odd pixel stays a bar
      {1, 1, {0, 0, 0, 0}},
      {1023, 767, {1, 1, 1020, 765}},  // whole 4:3 steps only
      {0, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Rect r = host::sdl::picture_rect(c.w, c.h);
    EXPECT_EQ(r, c.rect) << c.w << "x" << c.h;
    if (r.w == 0) continue;
    // Invariant: inside the window and centred to the pixel.
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, c.w);
    EXPECT_LE(r.y + r.h, c.h);
    EXPECT_LE(std::abs((c.w - r.w) - 2 * r.x), 1);
    EXPECT_LE(std::abs((c.h - r.h) - 2 * r.y), 1);
  }
}

TEST(SdlGeometry, PrescaleIsTheLargestWholeMultipleOnEachAxis) {
  struct Case {
    int sw, sh, dw, dh;
    Prescale k;
  };
  const Case cases[] = {
      {640, 200, 640, 480, {1, 2}},    // tall pixels: 2 rows, then linear to 2.4
      {640, 200, 1440, 1080, {2, 5}},
      {640, 480, 1440, 1080, {2, 2}},
      {640, 480, 1280, 960, {2, 2}},   // exact: the linear step does nothing
      {640, 400, 320, 240, {1, 1}},    // smaller than the picture: never 0
      {640, 200, 100000, 100000, {12, 40}},  // capped by the texture size
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::sdl::prescale_factors(c.sw, c.sh, c.dw, c.dh, 8192), c.k)
        << c.sw << "x" << c.sh << " in " << c.dw << "x" << c.dh;
}

TEST(SdlGeometry, WindowPositionsMapToEmulatedPixelsAndClamp) {
  const Rect dest{240, 0, 1440, 1080};  // 1920x1080 window
  struct Case {
    int wx, wy, x, y;
  };
  const Case cases[] = {
      {240, 0, 0, 0},          // top left of the picture
      {1679, 1079, 639, 199},  // bottom right
      {960, 540, 320, 100},    // centre
      {242, 5, 0, 0},          // inside the first (2.25 x 5.4) pixel
      {243, 6, 1, 1},
      {0, 0, 0, 0},            // in the left bar: clamped to the edge
      {1919, 2000, 639, 199},  // beyond the right bar and the bottom
      {-50, -50, 0, 0},
  };
  for (const Case& c : cases) {
    auto [x, y] = host::sdl::window_to_picture(c.wx, c.wy, dest, 640, 200);
    EXPECT_EQ(x, c.x) << c.wx << "," << c.wy;
    EXPECT_EQ(y, c.y) << c.wx << "," << c.wy;
  }
}

TEST(SdlGeometry, DefaultWindowFitsTheScreenOrFollowsScale) {
  struct Case {
    int scale, uw, uh, w, h;
  };
  const Case cases[] = {
      {0, 1904, 1032, 1280, 960},  // 1080p desktop: twice 640x480
      {0, 2544, 1392, 1280, 960},
      {0, 3824, 2112, 2560, 1920},
      {0, 1350, 720, 640, 480},    // 1366x768
      {0, 600, 400, 532, 399},     // smaller than one 640x480: fit 4:3
      {3, 1000, 700, 1920, 1440},  // --scale 3 asks for it whatever the screen
      {1, 0, 0, 640, 480},
  };
  for (const Case& c : cases) {
    auto [w, h] = host::sdl::default_window_size(c.scale, c.uw, c.uh);
    EXPECT_EQ(w, c.w) << c.scale << " " << c.uw << "x" << c.uh;
    EXPECT_EQ(h, c.h) << c.scale << " " << c.uw << "x" << c.uh;
  }
}

}  // namespace
