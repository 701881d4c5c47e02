// Code page 437, the PC's character set, against Unicode: the text screen
// shows CP437 bytes, while host programs and host keyboards speak Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The Unicode character a CP437 byte shows (00h as a space, 01h-1Fh and 7Fh
// as their glyphs: smileys, card suits, arrows, the house).
uint32_t unicode_from_cp437(uint8_t c);
// The CP437 byte that shows `codepoint`, or 0 when the PC has none. ASCII
// maps to itself (control codes included), so this is also the byte a typed
// character gives.
uint8_t cp437_from_unicode(uint32_t codepoint);
// A CP437 byte as UTF-8 of the glyph it shows (00h as a space, 01h-1Fh and
// 7Fh as their glyphs), so that text can be written back to a terminal.
std::string utf8_from_cp437(uint8_t c);
// Decodes one UTF-8 character at `*p` (below `end`), advancing `*p`; a
// malformed byte gives U+FFFD and advances by one.
uint32_t next_utf8(const char** p, const char* end);

}  // namespace host
