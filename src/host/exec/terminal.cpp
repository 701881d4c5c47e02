/*
 * Connects a libvterm terminal to the adapter's text screen, in both directions. Program output
 * enters through write(); libvterm interprets it and calls back into TerminalCallbacks, which
 * copies or moves cells, sets the cursor and notes the mouse mode. Keys and mouse events go into
 * libvterm too, and the bytes it produces gather in output_ until take_replies() hands them to the
 * caller. Colours are converted between the terminal's numbering and the CGA's on the way. The
 * constructor seeds the terminal from the adapter, so a program starts on the text already shown.
 */
#include "host/exec/terminal.h"

#include <vterm.h>

#include <algorithm>
#include <climits>

#include "host/exec/cp437.h"
#include "host/video/adapter.h"

namespace host {

namespace {

// The CGA colours in CGA order, and the terminal's colour order in CGA
// numbers (terminal red is CGA 4, terminal yellow CGA brown, ...).
constexpr uint8_t kCgaRgb[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
// The two orders differ only in that bits 0 and 2, red and blue, change places: 1 becomes 4, 3
// becomes 6, while 2 and 5 stay.
constexpr uint8_t kTerminalToCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kCgaToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // the map is its own inverse

// Gives a terminal colour number 0 to 15, or -1 for the default colour, which cga_attribute()
// replaces with its own. The default test comes first because libvterm marks it as a flag on top
// of an indexed or RGB value.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    if (c.indexed.idx < 16) return c.indexed.idx;
    // 256-colour indices: through their RGB value.
  }
  VTermColor rgb = c;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int i = c.indexed.idx;
    int r, g, b;
    if (i >= 232) {
      r = g = b = 8 + (i - 232) * 10;
    } else {
      // The 6x6x6 cube: index 196 leaves 180, which splits into levels 5, 0, 0 and so RGB 255, 0,
      // 0. The nearest CGA colour is 4, returned as terminal colour 1.
      i -= 16;
      auto level = [](int v) { return v ? 55 + v * 40 : 0; };
      r = level(i / 36), g = level(i / 6 % 6), b = level(i % 6);
    }
    vterm_color_rgb(&rgb, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                    static_cast<uint8_t>(b));
  }
  uint8_t cga = nearest_cga_colour(rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue);
  return (cga & 8) | kCgaToTerminal[cga & 7];
}

// The SGR parameters that give a CGA attribute (for seeding the terminal).
std::string sgr_for(uint8_t attr) {
  int fg = attr & 0x0F, bg = attr >> 4;
  auto term = [](int cga) { return (cga & 8) | kCgaToTerminal[cga & 7]; };
  int tf = term(fg), tb = term(bg);
  // The leading 0 clears earlier attributes, so each sequence stands alone. Attribute 1Fh, white
  // on blue, gives "0;97;44": CGA 15 stays 15 and becomes 90 + 7, CGA 1 becomes terminal 4 and so
  // 40 + 4. The attribute's top bit is taken as a bright background, not as blinking.
  std::string s = "\x1b[0;";
  s += tf < 8 ? std::to_string(30 + tf) : std::to_string(90 + tf - 8);
  s += ';';
  s += tb < 8 ? std::to_string(40 + tb) : std::to_string(100 + tb - 8);
  s += 'm';
  return s;
}

}  // namespace

// Compares squared RGB distances; on a tie the lower CGA number wins, because only a strictly
// smaller distance replaces the best.
uint8_t nearest_cga_colour(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0, best_distance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    int dr = r - kCgaRgb[i][0], dg = g - kCgaRgb[i][1], db = b - kCgaRgb[i][2];
    int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

// Takes terminal colour numbers, negative for the default (7 on 0). Bold brightens the foreground
// before reverse swaps the two, so bold reversed text gets a bright background: terminal red 1 on
// the default is 04h, bold 0Ch, and bold reversed C0h.
uint8_t cga_attribute(int fg, int bg, bool bold, bool reverse) {
  auto cga = [](int t) { return static_cast<uint8_t>((t & 8) | kTerminalToCga[t & 7]); };
  uint8_t f = fg < 0 ? 7 : cga(fg & 15);
  uint8_t b = bg < 0 ? 0 : cga(bg & 15);
  if (bold && f < 8) f |= 8;
  if (reverse) std::swap(f, b);
  return static_cast<uint8_t>(b << 4 | f);
}

// The bridge from libvterm's C callbacks; `user` is the Terminal given at registration. Returning
// 1 tells libvterm that the event was handled; for moverect a 0 would make it report the whole
// target as damage instead.
struct TerminalCallbacks {
  static int damage(VTermRect rect, void* user) {
    static_cast<Terminal*>(user)->copy_cells(rect.start_row, rect.end_row, rect.start_col,
                                             rect.end_col);
    return 1;
  }
  static int moverect(VTermRect dest, VTermRect src, void* user) {
    static_cast<Terminal*>(user)->move_cells(dest.start_row, dest.start_col, src.start_row,
                                             src.start_col, dest.end_row - dest.start_row,
                                             dest.end_col - dest.start_col);
    return 1;
  }
  static int movecursor(VTermPos pos, VTermPos, int, void* user) {
    static_cast<Terminal*>(user)->adapter_.set_cursor(pos.row, pos.col);
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<Terminal*>(user)->adapter_.set_cursor_visible(value->boolean);
    // Kept because mouse_button() must know whether the program asked for mouse reports.
    if (prop == VTERM_PROP_MOUSE) static_cast<Terminal*>(user)->mouse_mode_ = value->number;
    return 1;
  }
  static int bell(void*) { return 1; }
  static void output(const char* bytes, size_t count, void* user) {
    static_cast<Terminal*>(user)->output_.append(bytes, count);
  }
};

namespace {
// The entries are positional. The null ones are resize and the two scrollback calls, so lines that
// scroll off the top are not kept.
const VTermScreenCallbacks kScreenCallbacks = {
    &TerminalCallbacks::damage, &TerminalCallbacks::moverect, &TerminalCallbacks::movecursor,
    &TerminalCallbacks::settermprop, &TerminalCallbacks::bell, nullptr, nullptr, nullptr};
}  // namespace

Terminal::Terminal(Adapter& adapter) : adapter_(adapter) {
  vt_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TerminalCallbacks::output, this);
  VTermState* state = vterm_obtain_state(vt_);
  // The terminal's palette is the CGA's, so RGB answers match the screen.
  for (int i = 0; i < 16; ++i) {
    int cga = (i & 8) | kTerminalToCga[i & 7];
    VTermColor c;
    vterm_color_rgb(&c, kCgaRgb[cga][0], kCgaRgb[cga][1], kCgaRgb[cga][2]);
    vterm_state_set_palette_color(state, i, &c);
  }
  screen_ = vterm_obtain_screen(vt_);
  // The alternate screen lets a full-screen program give back the earlier text when it leaves.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Connected only now, so that the reset does not blank the adapter.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // Cell damage is reported as it happens, not gathered up, so copies and moves reach the adapter
  // in the order the program made them.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  seed_from_adapter();
}

// vterm_free() also releases the state and screen obtained from it, so screen_ needs no call of
// its own.
Terminal::~Terminal() { vterm_free(vt_); }

// Turns a text screen of character and attribute pairs into terminal output that redraws it. The
// result assumes a cleared terminal, because blank rows and blank row ends in attribute 07h are
// left out.
std::string text_screen_bytes(const uint8_t* cells, int cursor_row, int cursor_col) {
  constexpr int kRows = Terminal::kRows, kColumns = Terminal::kColumns;
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* row = cells + r * kColumns * 2;
    int last = -1;
    for (int c = 0; c < kColumns; ++c)
      if ((row[2 * c] != ' ' && row[2 * c] != 0) || row[2 * c + 1] != 0x07) last = c;
    if (last < 0) continue;
    // Each row is addressed by position, counted from 1, and not reached by a newline; a full row
    // therefore neither wraps onto the next nor scrolls the screen after the last one.
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    for (int c = 0; c <= last; ++c) {
      out += sgr_for(row[2 * c + 1]);
      out += utf8_from_cp437(row[2 * c]);
    }
  }
  out += "\x1b[0m\x1b[" + std::to_string(cursor_row + 1) + ";" + std::to_string(cursor_col + 1) + "H";
  return out;
}

// Takes a full copy of the cells before writing, because write() triggers the callbacks that
// change those same adapter cells and the cursor.
void Terminal::seed_from_adapter() {
  uint8_t cells[kRows * kColumns * 2];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      Adapter::TextCell cell = adapter_.text_cell(r, c);
      cells[(r * kColumns + c) * 2] = cell.ch;
      cells[(r * kColumns + c) * 2 + 1] = cell.attr;
    }
  write(text_screen_bytes(cells, adapter_.cursor_row(), adapter_.cursor_col()));
  // Anything libvterm answered during seeding is dropped, so the program does not receive it as
  // input.
  output_.clear();
}

void Terminal::write(const char* bytes, size_t count) {
  if (count) vterm_input_write(vt_, bytes, count);
  // Flushed on each call, so the adapter is up to date when write() returns.
  vterm_screen_flush_damage(screen_);
}

// Copies a rectangle from libvterm's screen to the adapter; the end row and column are exclusive,
// as in VTermRect.
void Terminal::copy_cells(int start_row, int end_row, int start_col, int end_col) {
  for (int r = start_row; r < end_row; ++r) {
    for (int c = start_col; c < end_col; ++c) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell)) continue;
      // Empty cells, the right half of a wide character and stray control
      // codes show blank; what CP437 lacks shows as '?'.
      uint32_t cp = cell.chars[0];
      uint8_t ch = ' ';
      // The right half of a wide character holds FFFFFFFFh, which the upper limit rejects. Only
      // the first code point of a cell is looked at, so combining marks are dropped.
      if (cp > 0x20 && cp != 0x7F && cp <= 0x10FFFF) {
        ch = cp437_from_unicode(cp);
        if (ch == 0) ch = '?';
      }
      uint8_t attr = cga_attribute(colour_index(cell.fg, true), colour_index(cell.bg, false),
                                   cell.attrs.bold, cell.attrs.reverse);
      adapter_.set_text_cell(r, c, ch, attr);
    }
  }
}

// A scroll moves what the screen already shows: the cells are moved as
// they are, and only the rows or columns it uncovers come back as damage.
void Terminal::move_cells(int to_row, int to_col, int from_row, int from_col, int rows, int cols) {
  adapter_.move_text_cells(to_row, to_col, from_row, from_col, rows, cols);
}

// Turns a BIOS key, character and scan code, into the bytes a terminal would send. Most keys go
// through libvterm because their sequences depend on modes the program has set, such as
// application cursor keys. A key with no terminal form gives an empty string.
std::string Terminal::key_bytes(uint8_t ch, uint8_t scan) {
  std::string bytes;
  // A character of 0 or E0h marks an extended key, which only its scan code identifies.
  if (ch != 0 && ch != 0xE0) {
    switch (ch) {
      case 0x0D: vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE); break;
      case 0x1B: vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE); break;
      case 0x09: vterm_keyboard_key(vt_, VTERM_KEY_TAB, VTERM_MOD_NONE); break;
      case 0x08:
        // Backspace is DEL on a terminal; Ctrl+H (same character, scan of H)
        // stays ^H.
        if (scan == 0x0E) {
          vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
        } else {
          bytes += '\x08';
        }
        break;
      default:
        if (ch < 0x20 || ch == 0x7F) {
          bytes += static_cast<char>(ch);  // control codes as they are
        } else {
          // Below 80h CP437 and Unicode agree; higher characters are mapped first, and libvterm
          // then encodes them as UTF-8.
          vterm_keyboard_unichar(vt_, ch < 0x80 ? ch : unicode_from_cp437(ch), VTERM_MOD_NONE);
        }
        break;
    }
    return bytes + take_replies();
  }
  struct Extended {
    uint8_t scan;
    VTermKey key;
    int mod;
  };
  // The cursor block and function keys, plain and with modifiers; Alt is
  // Meta on a terminal (ESC prefix), which libvterm produces for VTERM_MOD_ALT.
  static constexpr Extended kExtended[] = {
      {0x48, VTERM_KEY_UP, 0}, {0x50, VTERM_KEY_DOWN, 0}, {0x4B, VTERM_KEY_LEFT, 0},
      {0x4D, VTERM_KEY_RIGHT, 0}, {0x47, VTERM_KEY_HOME, 0}, {0x4F, VTERM_KEY_END, 0},
      {0x49, VTERM_KEY_PAGEUP, 0}, {0x51, VTERM_KEY_PAGEDOWN, 0}, {0x52, VTERM_KEY_INS, 0},
      {0x53, VTERM_KEY_DEL, 0}, {0x0F, VTERM_KEY_TAB, VTERM_MOD_SHIFT},
      {0x8D, VTERM_KEY_UP, VTERM_MOD_CTRL}, {0x91, VTERM_KEY_DOWN, VTERM_MOD_CTRL},
      {0x73, VTERM_KEY_LEFT, VTERM_MOD_CTRL}, {0x74, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
      {0x77, VTERM_KEY_HOME, VTERM_MOD_CTRL}, {0x75, VTERM_KEY_END, VTERM_MOD_CTRL},
      {0x84, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL}, {0x76, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL},
      {0x98, VTERM_KEY_UP, VTERM_MOD_ALT}, {0xA0, VTERM_KEY_DOWN, VTERM_MOD_ALT},
      {0x9B, VTERM_KEY_LEFT, VTERM_MOD_ALT}, {0x9D, VTERM_KEY_RIGHT, VTERM_MOD_ALT},
      {0x85, VTermKey(VTERM_KEY_FUNCTION(11)), 0}, {0x86, VTermKey(VTERM_KEY_FUNCTION(12)), 0},
  };
  for (const Extended& e : kExtended) {
    if (e.scan == scan) {
      vterm_keyboard_key(vt_, e.key, static_cast<VTermModifier>(e.mod));
      return take_replies();
    }
  }
  // F1-F10 plain 3Bh.., Shift 54h.., Ctrl 5Eh.., Alt 68h..
  static constexpr struct {
    uint8_t first;
    int mod;
  } kFunctionBlocks[] = {{0x3B, VTERM_MOD_NONE}, {0x54, VTERM_MOD_SHIFT},
                         {0x5E, VTERM_MOD_CTRL}, {0x68, VTERM_MOD_ALT}};
  // The four blocks of ten do not overlap. Scan 60h lies in the one starting at 5Eh, so it is 60h
  // - 5Eh + 1 = 3, Ctrl+F3. F11 and F12 were matched in the table above.
  for (auto block : kFunctionBlocks) {
    if (scan >= block.first && scan < block.first + 10) {
      vterm_keyboard_key(vt_, VTermKey(VTERM_KEY_FUNCTION(scan - block.first + 1)),
                         static_cast<VTermModifier>(block.mod));
      return take_replies();
    }
  }
  // Alt+letter: the letter of that scan code with Meta.
  static constexpr char kLetterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  // The table starts at scan 10h, and its zeros stand for scan codes without a letter: 1Eh is
  // index 14, 'a', while 1Ah is index 10, a zero, and falls through.
  if (scan >= 0x10 && scan <= 0x32 && kLetterRows[scan - 0x10]) {
    vterm_keyboard_unichar(vt_, static_cast<uint8_t>(kLetterRows[scan - 0x10]), VTERM_MOD_ALT);
    return take_replies();
  }
  // Alt+1..0: 78h..81h.
  if (scan >= 0x78 && scan <= 0x81) {
    // 78h to 80h give '1' to '9'; 81h is taken apart because '0' follows '9' on the keyboard but
    // not in the character set.
    vterm_keyboard_unichar(vt_, scan == 0x81 ? '0' : static_cast<uint32_t>('1' + scan - 0x78),
                           VTERM_MOD_ALT);
    return take_replies();
  }
  return {};
}

// Positions outside the screen are clamped to its edge. The result is empty unless the program's
// mouse mode calls for motion reports.
std::string Terminal::mouse_move(int row, int col) {
  vterm_mouse_move(vt_, std::clamp(row, 0, kRows - 1), std::clamp(col, 0, kColumns - 1),
                   VTERM_MOD_NONE);
  return take_replies();
}

std::string Terminal::mouse_button(int button, bool pressed, int row, int col) {
  // Older libvterm reports buttons whatever the mode: the mode is ours to
  // check.
  if (mouse_mode_ == VTERM_PROP_MOUSE_NONE) return {};
  // The move comes first because libvterm reports a button at the last position it was told; any
  // motion report then precedes the button's bytes.
  std::string bytes = mouse_move(row, col);
  vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
  return bytes + take_replies();
}

// Swapping empties output_, so each byte is handed out once. Answers to the program's own queries
// collect there too and leave with whichever call comes next.
std::string Terminal::take_replies() {
  std::string out;
  out.swap(output_);
  return out;
}

}  // namespace host
