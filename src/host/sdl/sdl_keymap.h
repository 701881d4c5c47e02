// Host keys to PC keys for the SDL window.
//
// Scan codes come from the physical key (SDL scancodes are positions on the
// keyboard, so a French or German layout keeps the PC's scan codes), while
// characters come from the host layout: a printable key without Ctrl or Alt
// gives nothing on its own and waits for SDL_TEXTINPUT, which carries the
// character the layout made; text_key() then pairs it with the key's scan
// code. Everything else (Enter, Esc, arrows, function keys, Ctrl+letters,
// Alt+letters) is resolved on the key press through the shared key table
// (host/keymap.h). Letters with Ctrl or Alt follow the layout's letter, so
// Alt+M is the key labelled M wherever it sits.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>

#include "host/keymap.h"

namespace host::sdl {

// What a key press means to the PC.
struct KeyPress {
  enum class Kind : uint8_t {
    kNone,      // no PC code (a modifier alone, Ctrl+Alt+letter, ...)
    kKey,       // queue `key`
    kText,      // wait for the text event; pair it with `scan`
    kBreak,     // Ctrl+Break
  };
  Kind kind = Kind::kNone;
  PcKey key{0, 0};
  uint8_t scan = 0;  // for kText
  bool operator==(const KeyPress&) const = default;
};

// A key press: the physical key, the layout's key code and SDL's modifier
// state (KMOD_*). Right Alt counts as Alt only for keys that type nothing,
// since many layouts use it as AltGr for characters.
KeyPress key_press(SDL_Scancode scancode, SDL_Keycode layout_key, uint16_t modifiers);

// The set-1 scan code of a physical key; 0 when the PC keyboard has none.
uint8_t pc_scan_code(SDL_Scancode scancode);

// A character from SDL_TEXTINPUT with the scan code of the key that typed
// it (0 when unknown: the US key for the character is then assumed). Null
// for a character that code page 437 does not have.
std::optional<PcKey> text_key(uint32_t codepoint, uint8_t scan);

}  // namespace host::sdl
