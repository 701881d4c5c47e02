// The mouse: pointer state from the driver's motion counters, and the
// shell's own 8 x 12 cursor with its save-under.
#pragma once
#include <cstdint>

enum : uint8_t { MOUSE_LEFT = 0x01, MOUSE_RIGHT = 0x02 };
enum : uint8_t { CURSOR_DRAW = 0, CURSOR_SAVE = 1, CURSOR_HIDE = 2 };

struct MouseState {
  int16_t x;
  int16_t y;
  uint8_t buttons;
};

struct MouseMotion {
  int16_t dx;
  int16_t dy;
};

// The active window's title bar, kept for the press classification: the
// mouse start-up allocates it, the window system writes it.
struct TitleArea {
  int16_t left, top, right, bottom;
};

extern MouseState* mouse;        // none when there is no mouse
extern MouseMotion mouse_motion;
extern TitleArea* title_area;  // none without a mouse

MouseState* mouse_init();
const MouseMotion* mouse_poll();  // the movement, or none
void cursor_update(uint8_t mode);
// Around a redraw that does not take the hide-draw-save steps (a clock's
// tick, a scroll key): when the cursor's cell overlaps the rectangle, the
// cover hides it first, and the uncover takes a fresh save-under and draws
// the cursor again if it was showing. A cursor elsewhere is not touched, so
// a resting pointer neither leaves stale pixels behind nor blinks.
struct CursorCover {
  bool overlapped;
  bool was_showing;
};
CursorCover cursor_cover(int16_t x, int16_t y, int16_t width, int16_t height);
void cursor_uncover(CursorCover cover);
// Back to the state before mouse_init: no mouse, no shape, the save-under
// all colour 0 and recorded at (160, 100). For a fresh start-up (tests).
void mouse_reset();
