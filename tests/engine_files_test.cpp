// The files the DOS engine's helper programs read and write: the
// launcher's run file and result, and the text screen carried back.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "host/exec/engine_launch.h"
#include "host/exec/engine_screen.h"
#include "host/exec/terminal.h"
#include "host/video/adapter.h"

namespace {

using std::string_literals::operator""s;

TEST(EngineRunFile, FieldsInOrderOrNoneWhenDosCannotHoldThem) {
  const host::EngineLaunch plain{"CDY", "Y:\\ORVRC.DAT", "D:\\50%OFF", "D:\\A&B\\P!.COM", "<in >out |x %1 "};
  const std::string expected =
      "CDY\0Y:\\ORVRC.DAT\0D:\\50%OFF\0D:\\A&B\\P!.COM\0\x0F<in >out |x %1 "s;
  EXPECT_EQ(host::engine_run_file(plain), expected);

  struct Case {
    const char* what;
    host::EngineLaunch launch;
    bool written;
  };
  host::EngineLaunch longest = plain;
  longest.tail.assign(126, 'x');
  host::EngineLaunch too_long = plain;
  too_long.tail.assign(127, 'x');
  host::EngineLaunch nul_name = plain;
  nul_name.program = "D:\\P\0.COM"s;
  host::EngineLaunch no_drive = plain;
  no_drive.directory = "\\WORK";
  host::EngineLaunch long_path = plain;
  long_path.program = "D:\\" + std::string(78, 'A');
  host::EngineLaunch nul_in_tail = plain;
  nul_in_tail.tail = "a\0b"s;
  const Case cases[] = {
      {"a tail of 126", longest, true},
      {"a tail of 127", too_long, false},
      {"a NUL in the program's name", nul_name, false},
      {"a directory without its drive", no_drive, false},
      {"a path of 81 characters", long_path, false},
      {"a NUL in the tail (the length says where it ends)", nul_in_tail, true},
  };
  for (const Case& c : cases) {
    const auto file = host::engine_run_file(c.launch);
    EXPECT_EQ(file.has_value(), c.written) << c.what;
    if (file && c.written) {
      EXPECT_EQ(file->substr(file->size() - c.launch.tail.size()), c.launch.tail) << c.what;
    }
  }
}

TEST(EngineResult, KindAndWordOrNone) {
  using Kind = host::EngineLaunchResult::Kind;
  struct Case {
    std::string bytes;
    std::optional<Kind> kind;
    uint16_t word;
  };
  const Case cases[] = {
      {"R\x2A\x00"s, Kind::kRan, 0x002A},
      {"R\x00\x01"s, Kind::kRan, 0x0100},  // ended by Ctrl+Break
      {"E\x0B\x00"s, Kind::kStartFailed, 11},
      {"D\x03\x00"s, Kind::kNoDirectory, 3},
      {"MQ\x00"s, Kind::kDriveMissing, 'Q'},
      {"F\x00\x00"s, Kind::kBadRunFile, 0},
      {"R\x2A"s, std::nullopt, 0},       // cut short
      {"R\x2A\x00\x00"s, std::nullopt, 0},
      {"X\x00\x00"s, std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto result = host::parse_engine_result(c.bytes);
    ASSERT_EQ(result.has_value(), c.kind.has_value()) << c.bytes;
    if (!result) continue;
    EXPECT_EQ(result->kind, *c.kind);
    EXPECT_EQ(result->word, c.word);
  }
}

// A dump as textscreen.asm writes it: `columns` x `rows` cells whose
// character is 'A' + row % 26 and attribute the column, the cursor at
// (row, col).
std::string dump(uint8_t mode, int columns, int rows, int row, int col) {
  std::string bytes = {'T', static_cast<char>(mode), static_cast<char>(columns), static_cast<char>(rows),
                       static_cast<char>(col), static_cast<char>(row), 7, 6};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      bytes += static_cast<char>('A' + r % 26);
      bytes += static_cast<char>(c);
    }
  return bytes;
}

char char_at(const host::EngineScreen& s, int row, int col) {
  return static_cast<char>(s.cells[(row * 80 + col) * 2]);
}

TEST(EngineScreenFile, TheRowsOnViewEndAtTheCursor) {
  struct Case {
    const char* what;
    std::string bytes;
    bool text;
    char first_row;  // the character of row 0
    int cursor_row, cursor_col;
  };
  const Case cases[] = {
      {"80x25", dump(3, 80, 25, 3, 10), true, 'A', 3, 10},
      {"80x50, the cursor on row 40: rows 16-40", dump(3, 80, 50, 40, 0), true, 'Q', 24, 0},
      {"80x50, the cursor on row 5: the first 25", dump(3, 80, 50, 5, 2), true, 'A', 5, 2},
      {"monochrome, mode 7", dump(7, 80, 25, 24, 79), true, 'A', 24, 79},
      {"a cursor past the screen is held on it", dump(3, 80, 25, 30, 90), true, 'A', 24, 79},
  };
  for (const Case& c : cases) {
    const auto screen = host::parse_engine_screen(c.bytes);
    ASSERT_TRUE(screen) << c.what;
    EXPECT_EQ(screen->text, c.text) << c.what;
    EXPECT_EQ(char_at(*screen, 0, 0), c.first_row) << c.what;
    EXPECT_EQ(screen->cursor_row, c.cursor_row) << c.what;
    EXPECT_EQ(screen->cursor_col, c.cursor_col) << c.what;
  }

  // 40 columns fill the left half; 132 are cut to 80.
  const auto narrow = host::parse_engine_screen(dump(1, 40, 25, 0, 0));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(char_at(*narrow, 2, 39), 'C');
  EXPECT_EQ(char_at(*narrow, 2, 40), ' ');
  const auto wide = host::parse_engine_screen(dump(3, 132, 25, 0, 0));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->cells[(1 * 80 + 79) * 2 + 1], 79);  // the attribute of column 79
}

TEST(EngineScreenFile, GraphicsLeavesAClearScreenAndACutFileIsNone) {
  const auto graphics = host::parse_engine_screen("T\x13\x00\x00\x00\x00\x07\x06"s);
  ASSERT_TRUE(graphics);
  EXPECT_FALSE(graphics->text);
  for (int i = 0; i < 80 * 25; ++i) ASSERT_EQ(graphics->cells[2 * i], ' ');

  std::string cut = dump(3, 80, 25, 0, 0);
  cut.pop_back();
  EXPECT_FALSE(host::parse_engine_screen(cut));
  EXPECT_FALSE(host::parse_engine_screen("T\x03"s));
  EXPECT_FALSE(host::parse_engine_screen("X" + dump(3, 80, 25, 0, 0).substr(1)));
}

// What the engine left reaches our text screen cell for cell, straight
// onto the adapter (the shell) or through the terminal COMMAND.COM's
// output is shown on, colours included.
TEST(EngineScreenFile, ReachesOurTextScreenDirectlyAndThroughATerminal) {
  std::string bytes = {'T', 3, 80, 25, 2, 5, 7, 6};  // the cursor at column 2, row 5
  for (int i = 0; i < 80 * 25; ++i) {
    bytes += static_cast<char>(i % 7 == 0 ? ' ' : 0xB0 + i % 40);  // CP437 above 7Fh too
    bytes += static_cast<char>(i % 256);                            // every attribute
  }
  const auto screen = host::parse_engine_screen(bytes);
  ASSERT_TRUE(screen);

  host::Adapter direct;
  direct.set_mode(0x13);
  host::show_engine_screen(*screen, direct);
  EXPECT_EQ(direct.mode(), 3);

  host::Adapter through;
  {
    host::Terminal terminal(through);
    terminal.write("leftover text\r\n");
    terminal.write(host::engine_screen_terminal_bytes(*screen));
  }
  for (const host::Adapter* adapter : {&direct, &through}) {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const int i = r * 80 + c;
        const host::Adapter::TextCell cell = adapter->text_cell(r, c);
        ASSERT_EQ(cell.ch, screen->cells[2 * i]) << r << "," << c;
        // A blank shows its background only; its foreground cannot be seen.
        if (cell.ch != ' ') ASSERT_EQ(cell.attr, screen->cells[2 * i + 1]) << r << "," << c;
        else ASSERT_EQ(cell.attr & 0xF0, screen->cells[2 * i + 1] & 0xF0) << r << "," << c;
      }
    EXPECT_EQ(adapter->cursor_row(), 5);
    EXPECT_EQ(adapter->cursor_col(), 2);
  }
}

}  // namespace
