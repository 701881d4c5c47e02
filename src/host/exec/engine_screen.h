// The DOS engine's last text screen, carried onto ours: a small program of
// ours (host/exec/dos/textscreen.asm) writes it to the scratch drive after
// the user's program, so what the program printed stays readable above
// "Press any key to return to shell." or the next prompt, as on DOS.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Adapter;

// The program that writes it, and the name of what it writes.
inline constexpr const char* kEngineScreenProgram = "ORVSCR.COM";
inline constexpr const char* kEngineScreenFile = "ORVSCR.DAT";

struct EngineScreen {
  static constexpr int kRows = 25, kColumns = 80;
  uint8_t mode = 3;      // the engine's video mode at the end
  bool text = false;     // false: it ended in a graphics mode (nothing to carry)
  int cursor_row = 0, cursor_col = 0;
  // Our 80x25 screen as (character, attribute) pairs, row by row: the
  // engine's columns beyond 80 are cut; of more than 25 rows, the 25 that
  // end at the cursor's row (or the last 25) are kept.
  uint8_t cells[kRows * kColumns * 2];
};

// The file textscreen.asm writes; none when it is not one (cut short, a
// header that promises more cells than it holds).
std::optional<EngineScreen> parse_engine_screen(std::string_view bytes);

// Onto the adapter's text screen (mode 3) and its cursor; a screen that
// ended in graphics leaves it clear.
void show_engine_screen(const EngineScreen& screen, Adapter& adapter);
// The bytes that draw it on a terminal (COMMAND.COM's screen is one).
std::string engine_screen_terminal_bytes(const EngineScreen& screen);

}  // namespace host
