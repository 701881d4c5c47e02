/*
 * Turns the bytes of a saved text screen into a fixed 80x25 grid, then hands that grid to the
 * adapter or to a terminal. Parsing checks the sizes and clamps the cursor first, so the output
 * side takes the grid as it is. It does not look at `text`: a graphics ending arrives as blank
 * cells.
 */
#include "host/exec/engine_screen.h"

#include <algorithm>
#include <cstring>

#include "host/exec/terminal.h"
#include "host/video/adapter.h"

namespace host {

namespace {

constexpr size_t kHeader = 8;

void blank(EngineScreen& s) {
  for (int i = 0; i < EngineScreen::kRows * EngineScreen::kColumns; ++i) {
    s.cells[2 * i] = ' ';
    s.cells[2 * i + 1] = 0x07;
  }
}

}  // namespace

std::optional<EngineScreen> parse_engine_screen(std::string_view bytes) {
  if (bytes.size() < kHeader || bytes[0] != 'T') return std::nullopt;
  const auto byte = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  EngineScreen s;
  s.mode = byte(1);
  const int columns = byte(2), rows = byte(3);
  blank(s);
  s.text = columns > 0 && rows > 0;
  if (!s.text) return s;
  // The header check above keeps this subtraction from wrapping; 80 columns by 50 rows need 8000
  // bytes here.
  if (bytes.size() - kHeader < static_cast<size_t>(columns) * rows * 2) return std::nullopt;
  const int col = std::min<int>(byte(4), columns - 1), row = std::min<int>(byte(5), rows - 1);
  // The rows on view: all of a 25-row screen; of a taller one, those that
  // end at the cursor, where the program's last output is.
  const int top = std::clamp(row - (EngineScreen::kRows - 1), 0,
                             std::max(0, rows - EngineScreen::kRows));
  for (int r = 0; r < EngineScreen::kRows && top + r < rows; ++r) {
    const char* from = bytes.data() + kHeader + static_cast<size_t>(top + r) * columns * 2;
    // A 40-column row fills the left half of ours, and the rest stays blank.
    std::memcpy(s.cells + r * EngineScreen::kColumns * 2, from,
                static_cast<size_t>(std::min(columns, EngineScreen::kColumns)) * 2);
  }
  // With 50 rows and the cursor in row 30, top is 6, so the cursor lands in row 24.
  s.cursor_row = row - top;
  s.cursor_col = std::min(col, EngineScreen::kColumns - 1);
  return s;
}

void show_engine_screen(const EngineScreen& screen, Adapter& adapter) {
  if (adapter.mode() != 3) adapter.set_mode(3);
  for (int r = 0; r < EngineScreen::kRows; ++r)
    for (int c = 0; c < EngineScreen::kColumns; ++c) {
      const uint8_t* cell = screen.cells + (r * EngineScreen::kColumns + c) * 2;
      adapter.set_text_cell(r, c, cell[0], cell[1]);
    }
  adapter.set_cursor(screen.cursor_row, screen.cursor_col);
}

std::string engine_screen_terminal_bytes(const EngineScreen& screen) {
  return "\x1b[0m\x1b[H\x1b[2J" + text_screen_bytes(screen.cells, screen.cursor_row, screen.cursor_col);
}

}  // namespace host
