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

void set_video_mode(uint8_t mode);
// Back to the state before the first mode switch (a fresh start-up).
void video_reset();
void put_pixel(uint16_t x, uint16_t y, uint8_t colour);
// put_pixel at x + c for every bit c set in `bits` (bit 7 first), a byte of
// video memory at a time where the mode's routine allows: the same pixels.
void put_pixel_row(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour);
uint8_t get_pixel(uint16_t x, uint16_t y);
