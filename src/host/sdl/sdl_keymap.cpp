/*
 * Turns an SDL key event into what the PC's keyboard buffer would receive, driven by one table
 * with a row per physical key. key_press() looks up the row and either resolves the key at once by
 * name through pc_key(), or returns kText with the row's scan code. In the second case the caller
 * keeps that scan code until the text event comes and passes both to text_key(). No state is kept
 * here, so the pairing of the two calls is up to the caller.
 */
#include "host/sdl/sdl_keymap.h"

#include <string>

#include "host/exec/cp437.h"

namespace host::sdl {

namespace {

// Selects the branch in key_press(): which keys wait for a text event and which modifiers count.
enum class Kind : uint8_t {
  kPrintable,  // types a character: text event unless Ctrl/Alt
  kNamed,      // resolved through the shared key table by name
  kKeypad,     // a digit with Num Lock, else the named cursor key
};

// One physical key. Two rows may share a scan code, as Enter and keypad Enter do, but each SDL
// scancode has one row.
struct Row {
  SDL_Scancode sdl;
  Kind kind;
  // With an empty name the key has no table entry to resolve, so from_table() gives kNone for it.
  const char* name;  // the shared table's base name ("" = none)
  uint8_t scan;      // set-1 scan code
};

// LETTER(A, a, 0x1E) becomes {SDL_SCANCODE_A, Kind::kPrintable, "a", 0x1E}. The name is lower
// case, like the one-letter names key_press() builds from the layout.
#define LETTER(L, l, scan) {SDL_SCANCODE_##L, Kind::kPrintable, #l, scan}

// The PC/AT keyboard, key by key, in SDL's order.
constexpr Row kRows[] = {
    LETTER(A, a, 0x1E), LETTER(B, b, 0x30), LETTER(C, c, 0x2E), LETTER(D, d, 0x20),
    LETTER(E, e, 0x12), LETTER(F, f, 0x21), LETTER(G, g, 0x22), LETTER(H, h, 0x23),
    LETTER(I, i, 0x17), LETTER(J, j, 0x24), LETTER(K, k, 0x25), LETTER(L, l, 0x26),
    LETTER(M, m, 0x32), LETTER(N, n, 0x31), LETTER(O, o, 0x18), LETTER(P, p, 0x19),
    LETTER(Q, q, 0x10), LETTER(R, r, 0x13), LETTER(S, s, 0x1F), LETTER(T, t, 0x14),
    LETTER(U, u, 0x16), LETTER(V, v, 0x2F), LETTER(W, w, 0x11), LETTER(X, x, 0x2D),
    LETTER(Y, y, 0x15), LETTER(Z, z, 0x2C),
    {SDL_SCANCODE_1, Kind::kPrintable, "1", 0x02},
    {SDL_SCANCODE_2, Kind::kPrintable, "2", 0x03},
    {SDL_SCANCODE_3, Kind::kPrintable, "3", 0x04},
    {SDL_SCANCODE_4, Kind::kPrintable, "4", 0x05},
    {SDL_SCANCODE_5, Kind::kPrintable, "5", 0x06},
    {SDL_SCANCODE_6, Kind::kPrintable, "6", 0x07},
    {SDL_SCANCODE_7, Kind::kPrintable, "7", 0x08},
    {SDL_SCANCODE_8, Kind::kPrintable, "8", 0x09},
    {SDL_SCANCODE_9, Kind::kPrintable, "9", 0x0A},
    {SDL_SCANCODE_0, Kind::kPrintable, "0", 0x0B},
    {SDL_SCANCODE_RETURN, Kind::kNamed, "ENTER", 0x1C},
    {SDL_SCANCODE_ESCAPE, Kind::kNamed, "ESC", 0x01},
    {SDL_SCANCODE_BACKSPACE, Kind::kNamed, "BACKSPACE", 0x0E},
    {SDL_SCANCODE_TAB, Kind::kNamed, "TAB", 0x0F},
    {SDL_SCANCODE_SPACE, Kind::kPrintable, "SPACE", 0x39},
    {SDL_SCANCODE_MINUS, Kind::kPrintable, "-", 0x0C},
    {SDL_SCANCODE_EQUALS, Kind::kPrintable, "=", 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, Kind::kPrintable, "[", 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, Kind::kPrintable, "]", 0x1B},
    {SDL_SCANCODE_BACKSLASH, Kind::kPrintable, "\\", 0x2B},
    {SDL_SCANCODE_NONUSHASH, Kind::kPrintable, "\\", 0x2B},
    {SDL_SCANCODE_SEMICOLON, Kind::kPrintable, ";", 0x27},
    {SDL_SCANCODE_APOSTROPHE, Kind::kPrintable, "'", 0x28},
    {SDL_SCANCODE_GRAVE, Kind::kPrintable, "`", 0x29},
    {SDL_SCANCODE_COMMA, Kind::kPrintable, ",", 0x33},
    {SDL_SCANCODE_PERIOD, Kind::kPrintable, ".", 0x34},
    {SDL_SCANCODE_SLASH, Kind::kPrintable, "/", 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, Kind::kPrintable, "", 0x56},  // the ISO key by Z
    {SDL_SCANCODE_F1, Kind::kNamed, "F1", 0x3B},
    {SDL_SCANCODE_F2, Kind::kNamed, "F2", 0x3C},
    {SDL_SCANCODE_F3, Kind::kNamed, "F3", 0x3D},
    {SDL_SCANCODE_F4, Kind::kNamed, "F4", 0x3E},
    {SDL_SCANCODE_F5, Kind::kNamed, "F5", 0x3F},
    {SDL_SCANCODE_F6, Kind::kNamed, "F6", 0x40},
    {SDL_SCANCODE_F7, Kind::kNamed, "F7", 0x41},
    {SDL_SCANCODE_F8, Kind::kNamed, "F8", 0x42},
    {SDL_SCANCODE_F9, Kind::kNamed, "F9", 0x43},
    {SDL_SCANCODE_F10, Kind::kNamed, "F10", 0x44},
    {SDL_SCANCODE_F11, Kind::kNamed, "F11", 0x57},
    {SDL_SCANCODE_F12, Kind::kNamed, "F12", 0x58},
    {SDL_SCANCODE_INSERT, Kind::kNamed, "INS", 0x52},
    {SDL_SCANCODE_HOME, Kind::kNamed, "HOME", 0x47},
    {SDL_SCANCODE_PAGEUP, Kind::kNamed, "PGUP", 0x49},
    {SDL_SCANCODE_DELETE, Kind::kNamed, "DEL", 0x53},
    {SDL_SCANCODE_END, Kind::kNamed, "END", 0x4F},
    {SDL_SCANCODE_PAGEDOWN, Kind::kNamed, "PGDN", 0x51},
    {SDL_SCANCODE_RIGHT, Kind::kNamed, "RIGHT", 0x4D},
    {SDL_SCANCODE_LEFT, Kind::kNamed, "LEFT", 0x4B},
    {SDL_SCANCODE_DOWN, Kind::kNamed, "DOWN", 0x50},
    {SDL_SCANCODE_UP, Kind::kNamed, "UP", 0x48},
    {SDL_SCANCODE_KP_DIVIDE, Kind::kPrintable, "/", 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, Kind::kPrintable, "", 0x37},
    {SDL_SCANCODE_KP_MINUS, Kind::kPrintable, "", 0x4A},
    {SDL_SCANCODE_KP_PLUS, Kind::kPrintable, "", 0x4E},
    {SDL_SCANCODE_KP_ENTER, Kind::kNamed, "ENTER", 0x1C},
    {SDL_SCANCODE_KP_1, Kind::kKeypad, "END", 0x4F},
    {SDL_SCANCODE_KP_2, Kind::kKeypad, "DOWN", 0x50},
    {SDL_SCANCODE_KP_3, Kind::kKeypad, "PGDN", 0x51},
    {SDL_SCANCODE_KP_4, Kind::kKeypad, "LEFT", 0x4B},
    {SDL_SCANCODE_KP_5, Kind::kKeypad, "", 0x4C},
    {SDL_SCANCODE_KP_6, Kind::kKeypad, "RIGHT", 0x4D},
    {SDL_SCANCODE_KP_7, Kind::kKeypad, "HOME", 0x47},
    {SDL_SCANCODE_KP_8, Kind::kKeypad, "UP", 0x48},
    {SDL_SCANCODE_KP_9, Kind::kKeypad, "PGUP", 0x49},
    {SDL_SCANCODE_KP_0, Kind::kKeypad, "INS", 0x52},
    {SDL_SCANCODE_KP_PERIOD, Kind::kKeypad, "DEL", 0x53},
};
#undef LETTER

// Linear search; null for keys without a row, such as Shift or Ctrl on their own.
const Row* find_row(SDL_Scancode sc) {
  for (const Row& row : kRows)
    if (row.sdl == sc) return &row;
  return nullptr;
}

// Folds SDL's left and right modifier bits into the KEYMOD_* set that pc_key() takes. Lock states
// are dropped; key_press() tests Num Lock itself.
unsigned pc_modifiers(uint16_t mods, bool right_alt_is_alt) {
  unsigned m = KEYMOD_NONE;
  if (mods & KMOD_SHIFT) m |= KEYMOD_SHIFT;
  if (mods & KMOD_CTRL) m |= KEYMOD_CTRL;
  if ((mods & KMOD_LALT) || (right_alt_is_alt && (mods & KMOD_RALT))) m |= KEYMOD_ALT;
  return m;
}

// Resolves a name with its modifiers. A name or combination the table lacks becomes kNone, so the
// press is ignored instead of queueing a wrong code.
KeyPress from_table(const char* name, unsigned mods) {
  if (!name[0]) return {};
  auto key = pc_key(name, mods);
  if (!key) return {};
  return {KeyPress::Kind::kKey, *key, 0};
}

}  // namespace

uint8_t pc_scan_code(SDL_Scancode scancode) {
  const Row* row = find_row(scancode);
  return row ? row->scan : 0;
}

KeyPress key_press(SDL_Scancode scancode, SDL_Keycode layout_key, uint16_t modifiers) {
  // Tested before the lookup because Pause has no row: without Ctrl it falls through to kNone.
  if (scancode == SDL_SCANCODE_PAUSE && (modifiers & KMOD_CTRL)) return {KeyPress::Kind::kBreak};
  const Row* row = find_row(scancode);
  if (!row) return {};
  switch (row->kind) {
    case Kind::kNamed:
      // Named keys type no character, so Right Alt can safely count as Alt here.
      return from_table(row->name, pc_modifiers(modifiers, true));
    case Kind::kKeypad:
      // The digit arrives as text and is paired with the keypad's scan code: keypad 7 waits with
      // 47h, not the 08h of the 7 in the top row.
      if (modifiers & KMOD_NUM) return {KeyPress::Kind::kText, {0, 0}, row->scan};
      return from_table(row->name, pc_modifiers(modifiers, true));
    case Kind::kPrintable:
      break;
  }
  // Right Alt is left out, so an AltGr combination still counts as plain typing and waits for its
  // character.
  unsigned mods = pc_modifiers(modifiers, false);
  if (!(mods & (KEYMOD_CTRL | KEYMOD_ALT))) return {KeyPress::Kind::kText, {0, 0}, row->scan};
  // Ctrl or Alt with a letter: the letter the layout puts on this key.
  if (layout_key >= SDLK_a && layout_key <= SDLK_z) {
    // SDL key codes for a to z equal their ASCII values. On a French layout the key at the US Q
    // position reports SDLK_a, so Ctrl with it looks up "a", and the scan code comes from that
    // entry, not from this row.
    char letter[2] = {static_cast<char>(layout_key), 0};
    return from_table(letter, mods);
  }
  // Digits, punctuation and keys whose layout code is not a to z go by the US name of the
  // position.
  return from_table(row->name, mods);
}

// Pairs a typed character with its key: é (U+00E9) is 82h in code page 437, so with scan code 03h
// the result is {82h, 03h}.
std::optional<PcKey> text_key(uint32_t codepoint, uint8_t scan) {
  uint8_t c = cp437_from_unicode(codepoint);
  // Zero marks a character without a code page 437 byte; DEL is refused by its code point,
  // whatever the conversion returns.
  if (c == 0 || codepoint == 0x7F) return std::nullopt;
  if (scan == 0) return pc_key_for_char(c);
  return PcKey{c, scan};
}

}  // namespace host::sdl
