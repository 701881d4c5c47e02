// Key names to PC keyboard codes: what the BIOS puts in its buffer for a key
// with its modifiers. Used by the script player (names like "ALT+F4") and by
// the SDL front-end (a physical key plus the modifiers held).
//
// Base names: a single printable character ("a", "A", "3", "?"), or one of
// ESC ENTER TAB BACKSPACE SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL
// F1..F12 (case-insensitive). A full name may carry ALT+, CTRL+ and SHIFT+
// prefixes in any order: "ALT+F4", "CTRL+C", "SHIFT+TAB", "ALT+UP".
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct PcKey {
  uint8_t ch;    // ASCII character, a control code, or 0 for an extended key
  uint8_t scan;  // set-1 scan code, or the extended code for ch = 0
  bool operator==(const PcKey&) const = default;
};

enum KeyModifier : unsigned {
  KEYMOD_NONE = 0,
  KEYMOD_SHIFT = 1,
  KEYMOD_CTRL = 2,
  KEYMOD_ALT = 4,
};

// A base key with modifiers. Letters, digits and punctuation are named by
// their unshifted character ("a", "1", "/"); a shifted character ("A", "!")
// is the same as SHIFT+ its base. Null when the PC has no code for the
// combination (CTRL+F13, CTRL+ALT+...).
std::optional<PcKey> pc_key(std::string_view base, unsigned modifiers);

// A full name with prefixes, as scripts write it. Null for an unknown name.
std::optional<PcKey> pc_key_from_name(std::string_view name);

// The key that types `c` (for a script's `type`): printable ASCII through
// the table; anything else as the character with scan code 0.
PcKey pc_key_for_char(uint8_t c);

}  // namespace host
