// 40 x 20 one-bit icons (.ICO, 100 bytes) and their drawing.
#pragma once
#include <cstdint>

enum : int { ICON_WIDTH = 40, ICON_HEIGHT = 20, ICON_BYTES = 100 };

extern uint8_t* default_icon;

// Start-up: default_icon from "icons/wndwdflt.ico", or a built-in picture
// of a framed window when that file cannot be read (never none afterwards).
void load_default_icon();

// 1 on success, 0 on failure (icon set to none).
int load_icon(uint8_t*& icon, const char* path);
void draw_icon(int16_t x, int16_t y, const uint8_t* icon, const char* label, uint8_t colour);
