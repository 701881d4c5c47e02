// Small string helpers of the launcher and the file manager. They draw
// nothing and show nothing, so any subsystem may use them without taking
// in the desktop.
#pragma once
#include <cstdint>

uint16_t str_length(const char* text);
uint8_t str_contains(const char* text, char c);
// The last occurrence of c; the caller knows text contains it.
const char* str_last(const char* text, char c);
