// The keys the shell reads, as DOS hands them over: a character code, or for
// an extended key KEY_EXTENDED (0) followed by the key's PC scan code. The
// main loop keeps that convention in the key word it gives a handler: a key
// word of KEY_EXTENDED means the scan code waits in the keyboard for the
// handler's next read_key.
//
// This is the one table of scan codes for the shell and its tests; the
// virtual PC maps host keys to these codes in its own table.
#pragma once
#include <cstdint>

#include "core/events.h"

// Character codes with a meaning of their own.
enum : uint8_t {
  KEY_CTRL_C = 3,
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_ENTER = 13,
  KEY_ESC = 27,
};

// PC scan codes (set 1 and the BIOS's extended codes).
enum : uint8_t {
  SCAN_ESC = 0x01,
  SCAN_ALT_T = 0x14,
  SCAN_ENTER = 0x1C,
  SCAN_X = 0x2D,
  SCAN_ALT_M = 0x32,
  SCAN_SPACE = 0x39,
  SCAN_F1 = 0x3B,
  SCAN_F5 = 0x3F,
  SCAN_HOME = 0x47,
  SCAN_UP = 0x48,
  SCAN_PGUP = 0x49,
  SCAN_LEFT = 0x4B,
  SCAN_RIGHT = 0x4D,
  SCAN_END = 0x4F,
  SCAN_DOWN = 0x50,
  SCAN_PGDN = 0x51,
  SCAN_DEL = 0x53,
  SCAN_ALT_F2 = 0x69,
  SCAN_ALT_F3 = 0x6A,
  SCAN_ALT_F4 = 0x6B,
  SCAN_ALT_F5 = 0x6C,
  SCAN_ALT_F6 = 0x6D,
  SCAN_ALT_UP = 0x98,
  SCAN_ALT_LEFT = 0x9B,
  SCAN_ALT_RIGHT = 0x9D,
  SCAN_ALT_DOWN = 0xA0,
  SCAN_ALT_TAB = 0xA5,
};
