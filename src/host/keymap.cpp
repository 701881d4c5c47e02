// The PC keyboard's codes as the BIOS reports them (int 16h, AH = 00h):
// a table of base keys with what each modifier makes of them.
#include "host/keymap.h"

#include <array>
#include <cctype>
#include <string>

namespace host {

namespace {

// One physical key. A code of 0xFFFF means "no code for this combination";
// otherwise the high byte is the character and the low byte the scan code.
struct KeyRow {
  const char* name;  // the unshifted character or the key's name
  uint16_t plain, shift, ctrl, alt;
};

constexpr uint16_t kNo = 0xFFFF;
constexpr uint16_t code(uint8_t ch, uint8_t scan) { return static_cast<uint16_t>(ch << 8 | scan); }
constexpr uint16_t ext(uint8_t scan) { return code(0, scan); }

// Letters: Shift gives the capital, Ctrl the control code 1..26, Alt 0.
#define LETTER(c, scan) \
  {#c, code(#c[0], scan), code(#c[0] - 32, scan), code(#c[0] - 'a' + 1, scan), ext(scan)}

constexpr KeyRow kKeys[] = {
    LETTER(a, 0x1E), LETTER(b, 0x30), LETTER(c, 0x2E), LETTER(d, 0x20), LETTER(e, 0x12),
    LETTER(f, 0x21), LETTER(g, 0x22), LETTER(h, 0x23), LETTER(i, 0x17), LETTER(j, 0x24),
    LETTER(k, 0x25), LETTER(l, 0x26), LETTER(m, 0x32), LETTER(n, 0x31), LETTER(o, 0x18),
    LETTER(p, 0x19), LETTER(q, 0x10), LETTER(r, 0x13), LETTER(s, 0x1F), LETTER(t, 0x14),
    LETTER(u, 0x16), LETTER(v, 0x2F), LETTER(w, 0x11), LETTER(x, 0x2D), LETTER(y, 0x15),
    LETTER(z, 0x2C),
    // The digit row: Alt+digits are 78h..81h; Ctrl+2 is NUL, Ctrl+6 is RS.
    {"1", code('1', 0x02), code('!', 0x02), kNo, ext(0x78)},
    {"2", code('2', 0x03), code('@', 0x03), ext(0x03), ext(0x79)},
    {"3", code('3', 0x04), code('#', 0x04), kNo, ext(0x7A)},
    {"4", code('4', 0x05), code('$', 0x05), kNo, ext(0x7B)},
    {"5", code('5', 0x06), code('%', 0x06), kNo, ext(0x7C)},
    {"6", code('6', 0x07), code('^', 0x07), code(0x1E, 0x07), ext(0x7D)},
    {"7", code('7', 0x08), code('&', 0x08), kNo, ext(0x7E)},
    {"8", code('8', 0x09), code('*', 0x09), kNo, ext(0x7F)},
    {"9", code('9', 0x0A), code('(', 0x0A), kNo, ext(0x80)},
    {"0", code('0', 0x0B), code(')', 0x0B), kNo, ext(0x81)},
    {"-", code('-', 0x0C), code('_', 0x0C), code(0x1F, 0x0C), ext(0x82)},
    {"=", code('=', 0x0D), code('+', 0x0D), kNo, ext(0x83)},
    {"[", code('[', 0x1A), code('{', 0x1A), code(0x1B, 0x1A), ext(0x1A)},
    {"]", code(']', 0x1B), code('}', 0x1B), code(0x1D, 0x1B), ext(0x1B)},
    {";", code(';', 0x27), code(':', 0x27), kNo, ext(0x27)},
    {"'", code('\'', 0x28), code('"', 0x28), kNo, ext(0x28)},
    {"`", code('`', 0x29), code('~', 0x29), kNo, ext(0x29)},
    {"\\", code('\\', 0x2B), code('|', 0x2B), code(0x1C, 0x2B), ext(0x2B)},
    {",", code(',', 0x33), code('<', 0x33), kNo, ext(0x33)},
    {".", code('.', 0x34), code('>', 0x34), kNo, ext(0x34)},
    {"/", code('/', 0x35), code('?', 0x35), kNo, ext(0x35)},
    {"SPACE", code(' ', 0x39), code(' ', 0x39), code(' ', 0x39), code(' ', 0x39)},
    {"ESC", code(0x1B, 0x01), code(0x1B, 0x01), code(0x1B, 0x01), ext(0x01)},
    {"ENTER", code(0x0D, 0x1C), code(0x0D, 0x1C), code(0x0A, 0x1C), ext(0x1C)},
    {"TAB", code(0x09, 0x0F), ext(0x0F), ext(0x94), ext(0xA5)},
    {"BACKSPACE", code(0x08, 0x0E), code(0x08, 0x0E), code(0x7F, 0x0E), ext(0x0E)},
    // The cursor block, as the BIOS translates it for int 16h AH = 00h.
    {"UP", ext(0x48), ext(0x48), ext(0x8D), ext(0x98)},
    {"DOWN", ext(0x50), ext(0x50), ext(0x91), ext(0xA0)},
    {"LEFT", ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)},
    {"RIGHT", ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)},
    {"HOME", ext(0x47), ext(0x47), ext(0x77), ext(0x97)},
    {"END", ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)},
    {"PGUP", ext(0x49), ext(0x49), ext(0x84), ext(0x99)},
    {"PGDN", ext(0x51), ext(0x51), ext(0x76), ext(0xA1)},
    {"INS", ext(0x52), ext(0x52), ext(0x92), ext(0xA2)},
    {"DEL", ext(0x53), ext(0x53), ext(0x93), ext(0xA3)},
    // Function keys: plain 3Bh.., Shift 54h.., Ctrl 5Eh.., Alt 68h..
    {"F1", ext(0x3B), ext(0x54), ext(0x5E), ext(0x68)},
    {"F2", ext(0x3C), ext(0x55), ext(0x5F), ext(0x69)},
    {"F3", ext(0x3D), ext(0x56), ext(0x60), ext(0x6A)},
    {"F4", ext(0x3E), ext(0x57), ext(0x61), ext(0x6B)},
    {"F5", ext(0x3F), ext(0x58), ext(0x62), ext(0x6C)},
    {"F6", ext(0x40), ext(0x59), ext(0x63), ext(0x6D)},
    {"F7", ext(0x41), ext(0x5A), ext(0x64), ext(0x6E)},
    {"F8", ext(0x42), ext(0x5B), ext(0x65), ext(0x6F)},
    {"F9", ext(0x43), ext(0x5C), ext(0x66), ext(0x70)},
    {"F10", ext(0x44), ext(0x5D), ext(0x67), ext(0x71)},
    {"F11", ext(0x85), ext(0x87), ext(0x89), ext(0x8B)},
    {"F12", ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)},
};
#undef LETTER

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

struct Found {
  const KeyRow* row;
  bool shifted;  // named by its shifted character ("A", "!")
};

// A single character is looked up as the character it is (exactly);
// longer names without regard to case.
std::optional<Found> find_key(std::string_view base) {
  for (const KeyRow& row : kKeys) {
    if (base.size() == 1) {
      uint8_t c = static_cast<uint8_t>(base[0]);
      if (row.plain >> 8 == c && row.name[1] == 0) return Found{&row, false};
      if (row.shift >> 8 == c && row.name[1] == 0) return Found{&row, true};
    } else if (same_name(base, row.name)) {
      return Found{&row, false};
    }
  }
  return std::nullopt;
}

std::optional<PcKey> to_key(uint16_t c) {
  if (c == kNo) return std::nullopt;
  return PcKey{static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF)};
}

}  // namespace

std::optional<PcKey> pc_key(std::string_view base, unsigned modifiers) {
  auto found = find_key(base);
  if (!found) return std::nullopt;
  if (found->shifted) modifiers |= KEYMOD_SHIFT;
  const KeyRow& row = *found->row;
  bool ctrl = modifiers & KEYMOD_CTRL, alt = modifiers & KEYMOD_ALT;
  if (ctrl && alt) return std::nullopt;
  if (alt) return to_key(row.alt);
  if (ctrl) return to_key(row.ctrl);
  if (modifiers & KEYMOD_SHIFT) return to_key(row.shift);
  return to_key(row.plain);
}

std::optional<PcKey> pc_key_from_name(std::string_view name) {
  unsigned modifiers = KEYMOD_NONE;
  static constexpr std::array<std::pair<std::string_view, KeyModifier>, 3> kPrefixes = {{
      {"ALT+", KEYMOD_ALT}, {"CTRL+", KEYMOD_CTRL}, {"SHIFT+", KEYMOD_SHIFT}}};
  for (bool again = true; again && name.size() > 1;) {
    again = false;
    for (auto [prefix, bit] : kPrefixes) {
      if (name.size() > prefix.size() && same_name(name.substr(0, prefix.size()), prefix)) {
        modifiers |= bit;
        name.remove_prefix(prefix.size());
        again = true;
      }
    }
  }
  if (name.empty()) return std::nullopt;
  // A letter with Ctrl or Alt is the same key in either case ("CTRL+C").
  if (name.size() == 1 && (modifiers & (KEYMOD_CTRL | KEYMOD_ALT)) &&
      std::isupper(static_cast<unsigned char>(name[0]))) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return pc_key(std::string_view(&lower, 1), modifiers);
  }
  return pc_key(name, modifiers);
}

PcKey pc_key_for_char(uint8_t c) {
  if (c == ' ') return PcKey{' ', 0x39};
  if (c > ' ' && c < 0x7F) {
    char ch = static_cast<char>(c);
    if (auto key = pc_key(std::string_view(&ch, 1), KEYMOD_NONE)) return *key;
  }
  return PcKey{c, 0};
}

}  // namespace host
