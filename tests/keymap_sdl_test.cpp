// Host keys in the SDL window to the PC's (character, scan code), as a
// table: physical keys give scan codes, the layout gives characters.
#include "host/sdl/sdl_keymap.h"

#include <gtest/gtest.h>

namespace {

using host::PcKey;
using host::sdl::KeyPress;
using Kind = KeyPress::Kind;

// A press whose character and scan code are both known at once; the separate scan field stays 0.
KeyPress key(uint8_t ch, uint8_t scan) { return {Kind::kKey, {ch, scan}, 0}; }
// A press whose character is still to come from the layout. It carries only the scan code, which
// text_key later joins with the character.
KeyPress text(uint8_t scan) { return {Kind::kText, {0, 0}, scan}; }
// A default KeyPress is the expected answer for presses that must be ignored.
const KeyPress kNothing{};

// One key press as SDL reports it: sc is the physical position, sym the key's meaning in the
// layout, and mod the KMOD_ bits held down.
struct Case {
  const char* what;
  SDL_Scancode sc;
  SDL_Keycode sym;
  uint16_t mod;
  KeyPress want;
};

// Covers the choice between the three answers: wait for text, give a finished key, or give
// nothing. The same modifier can lead to different ones: right Alt with q waits for the layout's
// '@', but with F6 it counts as plain Alt and gives 6Dh.
TEST(SdlKeymap, KeyPressesAsTheShellReadsThem) {
  // For text the scan code follows the position: AZERTY 'a' sits on the US q key and carries 10h.
  // With Alt it follows the letter instead: AZERTY M on the US semicolon key gives 32h, the code
  // of the US M key, because ch is 0 and the scan code alone has to name the letter. Ctrl gives
  // the letter's number, so V is 22.
  const Case cases[] = {
      // Printable keys wait for the layout's text, carrying their scan code.
      {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, text(0x1E)},
      {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, text(0x1E)},
      {"AZERTY a (US q key)", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, text(0x10)},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, text(0x39)},
      {"AltGr+q types @", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, text(0x10)},
      {"ISO key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, KMOD_NONE, text(0x56)},
      // Keys that type nothing are resolved at once.
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, key(0x0D, 0x1C)},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, key(0x0D, 0x1C)},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, key(0x1B, 0x01)},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, key(0x09, 0x0F)},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, key(0, 0x0F)},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, key(0x08, 0x0E)},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, key(0, 0x3B)},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, key(0, 0x44)},
      {"Alt+F2", SDL_SCANCODE_F2, SDLK_F2, KMOD_LALT, key(0, 0x69)},
      {"Alt+F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, key(0, 0x6B)},
      {"right Alt+F6", SDL_SCANCODE_F6, SDLK_F6, KMOD_RALT, key(0, 0x6D)},
      {"Alt+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT, key(0, 0xA5)},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, key(0, 0x48)},
      {"Alt+Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT, key(0, 0x98)},
      {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, key(0, 0x9B)},
      {"Alt+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LALT, key(0, 0x9D)},
      {"Alt+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT, key(0, 0xA0)},
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, key(0, 0x47)},
      {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, key(0, 0x4F)},
      {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, key(0, 0x49)},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, key(0, 0x51)},
      {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, key(0, 0x52)},
      {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, key(0, 0x53)},
      // Ctrl and Alt with letters follow the layout's letter.
      {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, key(3, 0x2E)},
      {"Ctrl+V", SDL_SCANCODE_V, SDLK_v, KMOD_RCTRL, key(22, 0x2F)},
      {"Ctrl+X", SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL, key(24, 0x2D)},
      {"Alt+M", SDL_SCANCODE_M, SDLK_m, KMOD_LALT, key(0, 0x32)},
      {"AZERTY Alt+M (US ; key)", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_LALT, key(0, 0x32)},
      {"Alt+Shift+F", SDL_SCANCODE_F, SDLK_f, KMOD_LALT | KMOD_LSHIFT, key(0, 0x21)},
      {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, key(0, 0x78)},
      // Keypad: digits with Num Lock, cursor keys without.
      {"keypad 8, Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, text(0x48)},
      {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, key(0, 0x48)},
      {"keypad 1", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NONE, key(0, 0x4F)},
      {"keypad .", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, key(0, 0x53)},
      // Ctrl+Pause is Ctrl+Break; modifiers alone and Ctrl+Alt+key give nothing.
      {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, {Kind::kBreak}},
      {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, kNothing},
      {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, kNothing},
      {"Ctrl+Alt+Del", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LCTRL | KMOD_LALT, kNothing},
      {"Ctrl+1", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, kNothing},
  };
  // The fields are compared one by one, so a failure shows which of them is wrong. This also
  // proves that the unused half stays zero: key for a text press, scan for a finished key.
  for (const Case& c : cases) {
    KeyPress got = host::sdl::key_press(c.sc, c.sym, c.mod);
    EXPECT_EQ(got.kind, c.want.kind) << c.what;
    EXPECT_EQ(got.key.ch, c.want.key.ch) << c.what;
    EXPECT_EQ(got.key.scan, c.want.key.scan) << c.what;
    EXPECT_EQ(got.scan, c.want.scan) << c.what;
  }
}

// The second half of a text press: the scan code kept from the key press meets the character that
// the layout produced for it.
TEST(SdlKeymap, TextPairsTheLayoutsCharacterWithThePhysicalKey) {
  // cp is a Unicode code point and scan the code carried over from the press, with 0 for none. An
  // empty want means that no key may be sent.
  struct TextCase {
    uint32_t cp;
    uint8_t scan;
    std::optional<PcKey> want;
  };
  // The character is converted to CP437 while a known scan code passes through unchanged: E9h with
  // scan 03h becomes 82h with 03h. Only a scan of 0 is filled in, so 'z' gets 2Ch from the US
  // layout. A character outside CP437 gives no key at all, even with a valid scan code.
  const TextCase cases[] = {
      {'a', 0x10, PcKey{'a', 0x10}},    // AZERTY: 'a' from the US q position
      {'A', 0x1E, PcKey{'A', 0x1E}},
      {'@', 0x10, PcKey{'@', 0x10}},    // AltGr+q
      {0xE9, 0x03, PcKey{0x82, 0x03}},  // é on the French 2 key: CP437 82h
      {0xDF, 0x0C, PcKey{0xE1, 0x0C}},  // German ß
      {'z', 0, PcKey{'z', 0x2C}},       // no key known: the US key for it
      {0x20AC, 0x12, std::nullopt},     // € has no CP437 code
  };
  // Compares whole optionals, so an empty result matches only nullopt and is never dereferenced.
  for (const TextCase& c : cases) EXPECT_EQ(host::sdl::text_key(c.cp, c.scan), c.want) << c.cp;
}

// These codes depend on the physical key alone; neither layout nor modifiers are passed in.
TEST(SdlKeymap, ScanCodesAreThePcSetOneCodes) {
  EXPECT_EQ(host::sdl::pc_scan_code(SDL_SCANCODE_ESCAPE), 0x01);
  EXPECT_EQ(host::sdl::pc_scan_code(SDL_SCANCODE_Z), 0x2C);
  EXPECT_EQ(host::sdl::pc_scan_code(SDL_SCANCODE_F12), 0x58);
  EXPECT_EQ(host::sdl::pc_scan_code(SDL_SCANCODE_KP_MINUS), 0x4A);
  // A key without a PC counterpart gives 0, the value that text_key takes to mean that no key is
  // known.
  EXPECT_EQ(host::sdl::pc_scan_code(SDL_SCANCODE_AUDIOPLAY), 0);
}

}  // namespace
