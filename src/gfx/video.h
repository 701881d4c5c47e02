// Display state and pixel access for every supported video mode.
#pragma once
#include <cstdint>

#include "platform/memory.h"

using PixelWriter = void (*)(uint16_t x, uint16_t y, uint8_t colour);
using PixelReader = uint8_t (*)(uint16_t x, uint16_t y);

extern uint8_t video_mode;
extern uint16_t screen_width;
extern uint16_t screen_height;
extern FarAddress video_memory;
extern PixelWriter pixel_writer;
extern PixelReader pixel_reader;
extern uint16_t planar_state;

// Where the byte of pixel x in row y lies in video memory, and how far on
// the next rows' bytes are: `even` after rows y, y + 2 ..., `odd` after
// rows y + 1, y + 3 ... (the CGA banks alternate; elsewhere both are the
// pitch of 80). For the modes the byte-wise routines draw.
struct RowSteps {
  uint16_t offset, even, odd;
};
RowSteps row_steps(uint16_t x, uint16_t y);

void set_video_mode(uint8_t mode);
// Back to the state before the first mode switch (a fresh start-up).
void video_reset();
void put_pixel(uint16_t x, uint16_t y, uint8_t colour);
// put_pixel at x + c for every bit c set in `bits` (bit 7 first), a byte of
// video memory at a time where the mode's routine allows: the same pixels.
void put_pixel_row(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour);
// put_pixel_row(x, y + i, rows[i], colour) for each i < count (y + i wraps
// at 16 bits): the same pixels and port writes, in one adapter call where the
// mode's routine allows.
void put_pixel_rows(uint16_t x, uint16_t y, const uint8_t* rows, uint16_t count, uint8_t colour);
uint8_t get_pixel(uint16_t x, uint16_t y);
