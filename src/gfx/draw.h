// Drawing primitives: rectangles, screen fills, lines, frames, drag outline.
#pragma once
#include <cstdint>

enum : uint8_t {
  FRAME_RAISED = 0,
  FRAME_SUNKEN = 1,
  FRAME_LIGHT = 2,
  FRAME_DARK = 3,
  FRAME_ERASE = 4,
};

enum : uint8_t {
  OUTLINE_BEGIN = 0,
  OUTLINE_MOVE = 1,
  OUTLINE_END = 2,
  OUTLINE_RESIZE = 3,
};

// Clips in place; false when the rectangle lies wholly outside the screen.
bool clip_rect(int16_t& x, int16_t& y, uint16_t& w, uint16_t& h);
void fill_rect(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t colour);
void fill_screen(uint8_t colour);
void draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
void draw_frame(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t style);
void drag_outline(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t mode);
// Forgets an outline in progress and its save-under (a fresh start-up).
void drag_outline_reset();
