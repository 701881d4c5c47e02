/*
 * Stateless wrappers over the C library's string scans.
 */
#include "desktop/strings.h"

#include <cstring>

uint16_t str_length(const char* text) { return static_cast<uint16_t>(std::strlen(text)); }

// A zero c gives 1: strchr matches the terminator.
uint8_t str_contains(const char* text, char c) { return std::strchr(text, c) ? 1 : 0; }

// Null when c is absent.
const char* str_last(const char* text, char c) { return std::strrchr(text, c); }
