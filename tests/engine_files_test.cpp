// The files the DOS engine's helper programs read and write: the
// launcher's run file and result, the text screen carried back, and what a
// program did through our links to aliased files, settled afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <cstring>
#include <optional>
#include <string>

#include "host/exec/engine_launch.h"
#include "host/exec/engine_links.h"
#include "host/exec/engine_screen.h"
#include "host/exec/terminal.h"
#include "host/video/adapter.h"
#include "support/machine_fixture.h"
#include "support/scratch_mount.h"

namespace {

using std::string_literals::operator""s;

// Feeds the engine's file formats and link handling with hand-made bytes and files, and compares
// what comes back with values worked out beforehand. Most tests run a table of cases through one
// loop, with the case's label in the failure message. The screen tests build a raw dump, parse it
// into 80 x 25 cells and check those cells, or what two adapters show of them. The link tests work
// on real temporary directories: they set up links, play the program's part, settle, then read the
// disk.
TEST(EngineRunFile, FieldsInOrderOrNoneWhenDosCannotHoldThem) {
  const host::EngineLaunch plain{"CDY", "Y:\\ORVRC.DAT", "D:\\50%OFF", "D:\\A&B\\P!.COM", "<in >out |x %1 "};
  // Each field before the tail ends in a NUL; the tail has a length byte in front instead, here
  // 0Fh for its 15 characters, the last blank included. The s suffix matters: a plain literal
  // would end at the first NUL, after "CDY".
  const std::string expected =
      "CDY\0Y:\\ORVRC.DAT\0D:\\50%OFF\0D:\\A&B\\P!.COM\0\x0F<in >out |x %1 "s;
  EXPECT_EQ(host::engine_run_file(plain), expected);

  struct Case {
    const char* what;
    host::EngineLaunch launch;
    bool written;
  };
  host::EngineLaunch longest = plain;
  // DOS keeps 128 bytes for a command tail: the length byte, up to 126 characters and the carriage
  // return. So 126 is the last length that fits and 127 the first that must be refused.
  longest.tail.assign(126, 'x');
  host::EngineLaunch too_long = plain;
  too_long.tail.assign(127, 'x');
  host::EngineLaunch nul_name = plain;
  nul_name.program = "D:\\P\0.COM"s;
  host::EngineLaunch no_drive = plain;
  no_drive.directory = "\\WORK";
  host::EngineLaunch long_path = plain;
  // "D:\" is 3 characters, so 78 more make 81.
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
      // The tail is the last field, so the file's final tail.size() bytes must be the tail itself.
      // For "a\0b" that is 3 bytes, which shows the NUL did not cut it.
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
  // A result is exactly three bytes: a letter for the kind, then a word with its low byte first,
  // so 00 01 reads as 0100h. For 'M' the low byte is the missing drive's letter. Two or four bytes
  // give no result, even when the letter is a known one.
  const Case cases[] = {
      {"R\x2A\x00"s, Kind::kRan, 0x002A},
      {"R\x00\x01"s, Kind::kRan, 0x0100},  // ended by Ctrl+Break
      {"E\x0B\x00"s, Kind::kStartFailed, 11},
      {"D\x03\x00"s, Kind::kNoDirectory, 3},
      {"MQ\x00"s, Kind::kDriveMissing, 'Q'},
      {"F\x00\x00"s, Kind::kBadRunFile, 0},
      {"S\x00\x00"s, Kind::kStarted, 0},
      {"R\x2A"s, std::nullopt, 0},       // cut short
      {"R\x2A\x00\x00"s, std::nullopt, 0},
      {"X\x00\x00"s, std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto result = host::parse_engine_result(c.bytes);
    // Once both sides agree on having a value, the loop can leave on an empty result and read
    // *c.kind below without a check of its own.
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
  // The header is eight bytes, and the cursor's column comes before its row, the reverse of this
  // function's parameters. The casts are needed because a braced list refuses to narrow an int to
  // a char.
  std::string bytes = {'T', static_cast<char>(mode), static_cast<char>(columns), static_cast<char>(rows),
                       static_cast<char>(col), static_cast<char>(row), 7, 6};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      bytes += static_cast<char>('A' + r % 26);
      bytes += static_cast<char>(c);
    }
  return bytes;
}

// Parsed cells are character and attribute pairs in rows of 80, however wide the dump was, so the
// stride here is fixed.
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
  // With more than 25 rows the view ends at the cursor when the cursor is below row 24: row 40
  // gives a first row of 40 - 24 = 16, whose letter is 'A' + 16 = 'Q', and the cursor lands on row
  // 24. The cursor past the screen still expects 'A' on top: counting from the unlimited row 30
  // would start at row 6, 'G'.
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
  // Checks that each row is cut by itself. Copying the wide dump straight through would put its
  // cell 159 here, which is column 159 - 132 = 27 of row 1, and the attribute would be 27 instead
  // of 79.
  EXPECT_EQ(wide->cells[(1 * 80 + 79) * 2 + 1], 79);  // the attribute of column 79
}

TEST(EngineScreenFile, GraphicsLeavesAClearScreenAndACutFileIsNone) {
  // Mode 13h with no columns and no rows: a header alone is a whole file when the screen was in
  // graphics.
  const auto graphics = host::parse_engine_screen("T\x13\x00\x00\x00\x00\x07\x06"s);
  ASSERT_TRUE(graphics);
  EXPECT_FALSE(graphics->text);
  for (int i = 0; i < 80 * 25; ++i) ASSERT_EQ(graphics->cells[2 * i], ' ');

  // One byte short leaves the last cell without its attribute. The two checks after it cover a
  // file that ends inside the header and one of full length with the wrong first letter.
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
  // Every seventh cell is a blank. As 7 and 256 share no factor and there are 2000 cells, each
  // attribute falls on a blank as well as on a visible character, so both comparisons below see
  // all of them.
  for (int i = 0; i < 80 * 25; ++i) {
    bytes += static_cast<char>(i % 7 == 0 ? ' ' : 0xB0 + i % 40);  // CP437 above 7Fh too
    bytes += static_cast<char>(i % 256);                            // every attribute
  }
  const auto screen = host::parse_engine_screen(bytes);
  ASSERT_TRUE(screen);

  host::Adapter direct;
  // Starts in a graphics mode so that showing the screen has to bring back mode 3 itself.
  direct.set_mode(0x13);
  host::show_engine_screen(*screen, direct);
  EXPECT_EQ(direct.mode(), 3);

  host::Adapter through;
  {
    host::Terminal terminal(through);
    // Text already on the screen must be replaced by blanks too: cells 0 and 7 of the dump are
    // blank, just where the 'l' and the 'r' of "leftover" stand.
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

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// real text instead of throwing.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Opening follows a symbolic link and truncates its target, so writing to an alias changes the
// real file. Where the name does not exist, a plain file is made. The stream is a temporary,
// closed by the end of the statement, so the text can be read back at once.
void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// What a program did through its links (a directory of links to two long-
// named files) and what the real directory holds after settle_links().
TEST(EngineLinks, WhatTheProgramDidReachesTheRealDirectory) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& links)> program;
    std::function<void(const fs::path& real)> check;
    const char* note;  // a word the notes must hold, or "" for none at all
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) {},
       [](const fs::path& real) { EXPECT_EQ(slurp(real / "Long name.txt"), "old"); }, ""},
      {"a write in place", [](const fs::path& l) { spit(l / "LONGNA~1.TXT", "in place"); },
       [](const fs::path& real) { EXPECT_EQ(slurp(real / "Long name.txt"), "in place"); }, ""},
      {"deleted and made anew",
       [](const fs::path& l) {
         // Removing a link leaves its target alone, so the next write makes a plain file under the
         // alias. Settling has to bring that text to the long name while keeping the old file's
         // mode.
         fs::remove(l / "LONGNA~1.TXT");
         spit(l / "LONGNA~1.TXT", "new");
       },
       [](const fs::path& real) {
         EXPECT_EQ(slurp(real / "Long name.txt"), "new");
         EXPECT_EQ(fs::status(real / "Long name.txt").permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         EXPECT_FALSE(fs::exists(real / "LONGNA~1.TXT"));
       },
       ""},
      {"renamed to a backup, then made anew",
       [](const fs::path& l) {
         // The rename moves the link, not the file: the .BAK name now leads to the old text and
         // the alias becomes a new plain file. The old file has to take the backup name before the
         // new text takes the long one, or "old" would be lost.
         fs::rename(l / "LONGNA~1.TXT", l / "LONGNA~1.BAK");
         spit(l / "LONGNA~1.TXT", "new");
       },
       [](const fs::path& real) {
         EXPECT_EQ(slurp(real / "LONGNA~1.BAK"), "old");
         EXPECT_EQ(slurp(real / "Long name.txt"), "new");
       },
       ""},
      {"a new file beside it", [](const fs::path& l) { spit(l / "NEW.TXT", "n"); },
       [](const fs::path& real) { EXPECT_EQ(slurp(real / "NEW.TXT"), "n"); }, "moved to"},
      {"a new directory beside it",
       [](const fs::path& l) {
         fs::create_directory(l / "SUB");
         spit(l / "SUB" / "IN.TXT", "deep");
       },
       [](const fs::path& real) { EXPECT_EQ(slurp(real / "SUB" / "IN.TXT"), "deep"); }, "moved to"},
      {"a new file whose name is taken there", [](const fs::path& l) { spit(l / "TAKEN.TXT", "mine"); },
       [](const fs::path& real) { EXPECT_EQ(slurp(real / "TAKEN.TXT"), "theirs"); }, "kept as"},
      {"deleted", [](const fs::path& l) { fs::remove(l / "LONGNA~1.TXT"); },
       [](const fs::path& real) { EXPECT_EQ(slurp(real / "Long name.txt"), "old"); }, "is kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const fs::path real = dir.path() / "real", links = dir.path() / "F1";
    fs::create_directories(real);
    fs::create_directories(links);
    spit(real / "Long name.txt", "old");
    fs::permissions(real / "Long name.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    spit(real / "TAKEN.TXT", "theirs");
    fs::create_symlink(real / "Long name.txt", links / "LONGNA~1.TXT");
    // Records each alias with its target before the program runs, since afterwards the links
    // themselves may be gone, renamed or replaced by files.
    host::LinkDirectory d{links.string(), real.string(), {{"LONGNA~1.TXT", (real / "Long name.txt").string()}}};
    c.program(links);
    const std::vector<std::string> notes = host::settle_links(d, "EDIT.COM");
    c.check(real);
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    // An empty note asks for silence: any note at all then fails the case. Otherwise the word has
    // to appear somewhere in the joined notes.
    if (*c.note) {
      EXPECT_NE(all.find(c.note), std::string::npos) << all;
    } else {
      EXPECT_TRUE(notes.empty()) << all;
    }
    // Our links go; the directory too, unless the program's own file is kept there.
    EXPECT_EQ(fs::exists(links), std::string(c.note) == "kept as");
    // Holds for every case, the deletion included: deleting an alias never deletes the file behind
    // it.
    EXPECT_TRUE(fs::exists(real / "Long name.txt"));
  }
}

// A move to another file system: a whole copy renamed into place, the
// replaced file's mode kept; a name already there is never overwritten
// unless asked.
TEST(EngineLinks, MovesAcrossFileSystems) {
  testing_support::TempDir dir;
  // Declared after dir, so it is destroyed before the directory that contains it.
  ScratchMount other(dir.path() / "other", "size=1m");
  if (!other.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const fs::path from = dir.path() / "other" / "NEW.TXT", to = dir.path() / "Long name.txt";
  spit(to, "old");
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  spit(from, "new");
  std::string why;
  // Without leave to overwrite, the move must fail and change nothing: the old text stays, and the
  // source has to survive for the second call to move it.
  EXPECT_FALSE(host::move_entry(from.string(), to.string(), false, &why));
  EXPECT_EQ(slurp(to), "old");
  ASSERT_TRUE(host::move_entry(from.string(), to.string(), true, &why)) << why;
  EXPECT_EQ(slurp(to), "new");
  // Mode 600 is that of the file replaced, set above, not that of the file moved in.
  EXPECT_EQ(fs::status(to).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(from));
  fs::create_directories(dir.path() / "other" / "TREE" / "IN");
  spit(dir.path() / "other" / "TREE" / "IN" / "A.TXT", "a");
  // A whole tree moves too, and needs no leave to overwrite because nothing is called TREE at the
  // destination.
  ASSERT_TRUE(host::move_entry((dir.path() / "other" / "TREE").string(), (dir.path() / "TREE").string(), false, &why))
      << why;
  EXPECT_EQ(slurp(dir.path() / "TREE" / "IN" / "A.TXT"), "a");
  // rfind with position 0 matches only at the start of a name, so this looks for leftover working
  // copies beside the moved entries; it does not go down into subdirectories.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".orvandel-", 0), std::string::npos) << e.path();
}

}  // namespace
