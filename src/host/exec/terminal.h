// The text screen as a terminal: a host program's output, interpreted by
// libvterm (an xterm-like terminal of 80x25), lands in the adapter's mode 3
// text buffer as CP437 characters with CGA attributes; the adapter's cursor
// follows the terminal's. Keys from the PC keyboard become the bytes an
// xterm would send, in the terminal's current modes (so the cursor keys
// follow the application-cursor mode that full-screen programs switch on).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct VTerm;
struct VTermScreen;

namespace host {

class Adapter;

// The CGA attribute for terminal colours. Colours are palette indices in
// the terminal's order (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5
// magenta, 6 cyan, 7 white, 8-15 bright), or -1 for the default (light grey
// on black). Bold brightens a dark foreground; reverse swaps the two.
uint8_t cga_attribute(int fg, int bg, bool bold, bool reverse);

// The nearest of the 16 CGA colours (CGA numbering) to an RGB colour.
uint8_t nearest_cga_colour(uint8_t r, uint8_t g, uint8_t b);

// The bytes that draw an 80x25 text screen, given as (character,
// attribute) pairs row by row (CP437, CGA attributes), on an xterm-like
// terminal such as ours, from the cursor's home on a clear screen, and
// then put the cursor at (row, col). Blank rows are skipped.
std::string text_screen_bytes(const uint8_t* cells, int cursor_row, int cursor_col);

class Terminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Takes over the adapter's text screen as it is (text and cursor stay).
  explicit Terminal(Adapter& adapter);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The program's output.
  void write(const char* bytes, size_t count);
  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }

  // The bytes a key (as the BIOS reports it) sends to the program; "" for a
  // key a terminal has no sequence for.
  std::string key_bytes(uint8_t ch, uint8_t scan);

  // The pointer on the text screen, in cells, as the program's mouse mode
  // asks for it (nothing while the program has not turned mouse reporting
  // on). Buttons are xterm's: 1 left, 3 right, 4 wheel up, 5 wheel down
  // (the wheel only presses).
  std::string mouse_move(int row, int col);
  std::string mouse_button(int button, bool pressed, int row, int col);

  // Bytes the terminal itself sends back (answers to status queries);
  // cleared by the call.
  std::string take_replies();

 private:
  friend struct TerminalCallbacks;
  void copy_cells(int start_row, int end_row, int start_col, int end_col);
  void move_cells(int to_row, int to_col, int from_row, int from_col, int rows, int cols);
  void seed_from_adapter();

  Adapter& adapter_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::string output_;  // what libvterm wrote towards the program
  int mouse_mode_ = 0;  // VTERM_PROP_MOUSE_*: what the program asked for
};

}  // namespace host
