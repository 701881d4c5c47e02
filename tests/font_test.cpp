// Fonts: loading .FON files, the glyph record walk and its advances, and the
// two string drawers (space, tab, hotkey underline, right limit, count).
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>
#include <map>
#include <string>
#include <vector>

#include "core/settings.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/memory.h"
#include "support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A .FON image: every code 33..254 a blank W = 1 record unless given.
std::string make_fon(unsigned cell, const std::map<unsigned, Bytes>& records) {
  std::string out;
  for (unsigned code = 33; code <= 254; ++code) {
    auto it = records.find(code);
    Bytes rec = it != records.end() ? it->second : Bytes(1 + cell / 8, 0);
    if (it == records.end()) rec[0] = 1;
    out.append(rec.begin(), rec.end());
  }
  return out;
}

// A W = 8 record of `cell` rows, every row `row`.
Bytes wide(unsigned cell, uint8_t row) {
  Bytes r(1 + cell, row);
  r[0] = 8;
  return r;
}

enum : uint8_t { INK = 1 };

class FontTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    set_video_mode(6);  // 640 x 200, one bit per pixel
  }

  // Loads a font image through the shell's loader.
  Font* load(const std::string& image) {
    write_file("T.FON", image);
    Font* font = nullptr;
    load_font("T.FON", font);
    EXPECT_NE(font, nullptr);
    return font;
  }

  // The region (x, y, w, h) as rows of '#' (ink) and '.'.
  std::string region(int x, int y, int w, int h) {
    std::string out;
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) out += pixel(x + c, y + r) ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  int inked_columns(int x, int y, int w, int h) {
    int n = 0;
    for (int c = 0; c < w; ++c)
      for (int r = 0; r < h; ++r)
        if (pixel(x + c, y + r)) {
          ++n;
          break;
        }
    return n;
  }
  // The leftmost inked column in a band of rows at or after x, or -1.
  int first_ink(int x, int y, int h) {
    for (int c = x; c < 640; ++c)
      for (int r = 0; r < h; ++r)
        if (pixel(c, y + r)) return c;
    return -1;
  }
};

TEST_F(FontTest, AdvanceFollowsWidthClassAndInkedColumns) {
  struct Case {
    const char* what;
    Bytes record;  // cell height 8
    uint8_t advance;
  } cases[] = {
      {"W=8, columns 0-5", {8, 0xFC, 0, 0, 0, 0, 0, 0, 0}, 7},
      {"W=8, column 6 in one row", {8, 0x80, 0, 0, 0x02, 0, 0, 0, 0}, 8},
      {"W=8, column 7 in the last row", {8, 0x80, 0, 0, 0, 0, 0, 0, 0x01}, 9},
      {"W=8, columns 6 and 7", {8, 0x03, 0, 0, 0, 0, 0, 0, 0}, 9},
      {"W=8, nothing inked", {8, 0, 0, 0, 0, 0, 0, 0, 0}, 7},
      {"W=4, columns 0-2", {4, 0xE0, 0x0E, 0, 0}, 4},
      {"W=4, column 3 in row 7", {4, 0x80, 0, 0, 0x01}, 5},
      {"W=2", {2, 0xFF, 0xFF}, 3},
      {"W=2, blank", {2, 0, 0}, 3},
      {"W=1", {1, 0xFF}, 2},
      {"W=3: unknown class", {3, 0xFF, 0xFF, 0xFF}, 0},
  };
  for (const auto& c : cases) {
    // The glyph under test is code 34, so the walk must skip record 33 by
    // its own size; code 35 after it proves the walk stays in step.
    Font* font = load(make_fon(8, {{33, {8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                   {34, c.record},
                                   {35, {1, 0xFF}}}));
    set_video_mode(6);
    EXPECT_EQ(draw_glyph(34, 10, 10, INK, 8, font), c.advance) << c.what;
    EXPECT_EQ(draw_glyph(35, 100, 10, INK, 8, font), 2) << c.what;
    EXPECT_EQ(region(100, 10, 2, 8), "#.\n#.\n#.\n#.\n#.\n#.\n#.\n#.\n") << c.what;
    if (c.advance == 0) {
      EXPECT_EQ(inked_columns(8, 8, 12, 12), 0) << c.what << ": nothing drawn";
    }
    mem_free(font);
  }
}

// Each class's bit layout, pixel for pixel, in both cell heights.
TEST_F(FontTest, BitmapLayoutPerWidthClass) {
  struct Case {
    unsigned cell;
    Bytes record;
    const char* picture;  // W columns x cell rows
  } cases[] = {
      {8, {8, 0x81, 0x42, 0, 0, 0, 0, 0, 0x18},
       "#......#\n.#....#.\n........\n........\n........\n........\n........\n...##...\n"},
      {8, {4, 0x9F, 0x00, 0x60, 0x01},
       "#..#\n####\n....\n....\n.##.\n....\n....\n...#\n"},
      {8, {2, 0x1B, 0x80}, "..\n.#\n#.\n##\n#.\n..\n..\n..\n"},
      {8, {1, 0xA1}, "#\n.\n#\n.\n.\n.\n.\n#\n"},
      {16, {1, 0x80, 0x01}, "#\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.\n#\n"},
      {16, {2, 0xC0, 0, 0, 0x03}, "##\n..\n..\n..\n..\n..\n..\n..\n..\n..\n..\n..\n..\n..\n..\n##\n"},
  };
  for (const auto& c : cases) {
    Font* font = load(make_fon(c.cell, {{65, c.record}}));
    set_video_mode(c.cell == 16 ? 18 : 6);
    draw_glyph('A', 3, 5, INK, uint8_t(c.cell), font);
    unsigned w = c.record[0];
    EXPECT_EQ(region(3, 5, int(w), int(c.cell)), c.picture) << "W=" << w << " cell " << c.cell;
    EXPECT_EQ(inked_columns(0, 0, 3, 30), 0) << "nothing left of the glyph";
    mem_free(font);
  }
}

// Narrow records are drawn from rows unpacked once and kept; in a cell too
// tall for the kept copy they are unpacked on every draw. Both draw the same.
TEST_F(FontTest, NarrowGlyphsDrawTheSameEveryTime) {
  for (unsigned cell : {16u, 24u}) {
    Bytes record(1 + cell * 2 / 8, 0);
    record[0] = 2;
    record[1] = 0x08;                  // rows 0-3: .. .. #. ..
    record[record.size() - 1] = 0x01;  // the last row: .#
    Font* font = load(make_fon(cell, {{65, record}}));
    set_video_mode(18);
    std::string picture(cell * 3, '.');
    for (unsigned r = 0; r < cell; ++r) picture[r * 3 + 2] = '\n';
    picture[2 * 3 + 0] = '#';
    picture[(cell - 1) * 3 + 1] = '#';
    for (int16_t x : {3, 30, 57}) {
      EXPECT_EQ(draw_glyph('A', x, 5, INK, uint8_t(cell), font), 3);
      EXPECT_EQ(region(x, 5, 2, int(cell)), picture) << "cell " << cell << " at " << x;
    }
    mem_free(font);
  }
}

TEST_F(FontTest, CodesWithoutRecordsDrawNothing) {
  Font* font = load(make_fon(8, {{33, wide(8, 0xFF)}, {254, wide(8, 0xFF)}}));
  for (unsigned code : {0u, 9u, 17u, 32u, 255u}) {
    EXPECT_EQ(draw_glyph(uint8_t(code), 0, 0, INK, 8, font), 0) << code;
  }
  EXPECT_EQ(inked_columns(0, 0, 40, 8), 0);
  EXPECT_EQ(draw_glyph(254, 0, 0, INK, 8, font), 9) << "the last record is reachable";

  // A file cut short: codes past its end draw nothing, and a record cut in
  // the middle is not read past the data.
  std::string image = make_fon(8, {{35, wide(8, 0xFF)}});
  Font* cut = load(image.substr(0, 2 + 2 + 5));
  set_video_mode(6);
  EXPECT_EQ(draw_glyph(35, 0, 0, INK, 8, cut), 0);
  EXPECT_EQ(draw_glyph(100, 0, 0, INK, 8, cut), 0);
  EXPECT_EQ(inked_columns(0, 0, 40, 8), 0);
  EXPECT_EQ(draw_glyph(33, 0, 0, INK, 8, nullptr), 0) << "no font at all";
}

// Where a record starts depends on the cell height the walk is made with,
// and a font loaded where another one was is walked afresh.
TEST_F(FontTest, GlyphsAreFoundForEachCellHeightAndAfterEveryLoad) {
  // Record 33 takes 8 bytes at height 8 and 16 at height 16; record 34's
  // bytes at height 8 are record 33's second half at height 16.
  Bytes image = {8, 0, 0, 0, 0, 0, 0, 0, 0,  0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
                 8, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
                 0x0F, 0x0F, 0x0F, 0x0F};
  Font* font = load(std::string(image.begin(), image.end()));
  set_video_mode(18);
  EXPECT_EQ(draw_glyph(34, 0, 0, INK, 8, font), 0) << "a width class of F0h is no glyph";
  EXPECT_EQ(draw_glyph(34, 20, 0, INK, 16, font), 9);
  EXPECT_EQ(region(20, 0, 8, 2), "....####\n....####\n");
  EXPECT_EQ(draw_glyph(34, 40, 0, INK, 8, font), 0) << "both heights are kept apart";
  mem_free(font);

  // The same size again, so the block may well sit where the old one was;
  // record 33 is now 4 bytes long at height 8, so record 34 starts at byte
  // 5 (W = 1), where the old walk had F0h.
  Bytes other = image;
  other[0] = 4;
  other[5] = 1;
  other[6] = 0x80;
  Font* reloaded = load(std::string(other.begin(), other.end()));
  EXPECT_EQ(draw_glyph(34, 60, 0, INK, 8, reloaded), 2);
  mem_free(reloaded);
}

TEST_F(FontTest, LoadFontKeepsTheWholeFileWithItsSize) {
  std::string image = make_fon(16, {{65, wide(16, 0x3C)}});
  Font* font = load(image);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->size, image.size());
  EXPECT_EQ(std::memcmp(font->data(), image.data(), image.size()), 0);

  Font* kept = font;
  EXPECT_TRUE(load_font("NOSUCH.FON", kept));
  EXPECT_EQ(kept, font) << "a missing file leaves the pointer as it was";
  mem_free(font);
}

TEST_F(FontTest, LoadFontOutOfMemoryLeavesNoFont) {
  write_file("T.FON", make_fon(8, {}));
  Font* font = reinterpret_cast<Font*>(uintptr_t(1));
  fail_allocation_after(1);
  EXPECT_FALSE(load_font("T.FON", font)) << "the caller shows \"Not enough memory.\"";
  fail_allocation_after(0);
  EXPECT_EQ(font, nullptr);
}

class DrawTextTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    // Advances: 'A' 9, 'B' 2, 'R' 7, 'u' 7, 'n' 5; R, u and n ink only
    // their top row, so the underline row shows the underline alone.
    normal_font = load(make_fon(8, {{'A', wide(8, 0xFF)},
                                    {'B', {1, 0xFF}},
                                    {'R', {8, 0xF0, 0, 0, 0, 0, 0, 0, 0}},
                                    {'u', {8, 0xFC, 0, 0, 0, 0, 0, 0, 0}},
                                    {'n', {4, 0xF0, 0, 0, 0}},
                                    {'a', {1, 0xFF}},
                                    {'b', {1, 0xFF}},
                                    {'c', {1, 0xFF}},
                                    {'d', {1, 0xFF}}}));
    monospace_font = load(make_fon(8, {{'B', {1, 0xFF}}}));
    set_video_mode(6);
  }
};

TEST_F(DrawTextTest, SpaceAndTabStepThePen) {
  // The monospace font has only 'B': a monospace 'A' draws nothing but
  // still takes 9 pixels.
  struct Case {
    const char* text;
    bool mono;
    int search_from;  // just past the first glyph's ink
    int second_at;    // where the second glyph's ink starts
  } cases[] = {
      {"A B", false, 108, 100 + 9 + 4},
      {"A B", true, 100, 100 + 9 + 9},
      {"A\tB", false, 108, 100 + 9 + 30},
      {"A\tB", true, 100, 100 + 9 + 30},
      {"AB", true, 100, 100 + 9},
      {"BB", true, 101, 100 + 9},
      {"BB", false, 101, 100 + 2},
  };
  for (const auto& c : cases) {
    set_video_mode(6);
    draw_text(100, 50, c.text, INK, 8, 640, c.mono);
    EXPECT_EQ(first_ink(c.search_from, 50, 8), c.second_at) << c.text << (c.mono ? " mono" : "");
  }
}

TEST_F(DrawTextTest, HotkeyMarkerUnderlinesTheNextCharacter) {
  draw_text(20, 30, "\x11Run", INK, 8, 640, false);
  // 'R' advances 7: the underline runs from x to x + 5 on the cell's last row.
  EXPECT_EQ(region(18, 37, 12, 1), "..######....\n");
  EXPECT_EQ(region(20, 30, 7, 1), "####...\n") << "R drawn at x";
  EXPECT_EQ(first_ink(27, 30, 7), 27) << "u follows at x + 7";
  EXPECT_EQ(region(27, 30, 12, 1), "######.####.\n") << "then n";

  // Also with the monospace flag the underlined glyph comes from the
  // normal font, with its own advance.
  set_video_mode(6);
  draw_text(20, 30, "\x11R", INK, 8, 640, true);
  EXPECT_EQ(region(18, 30, 12, 1), "..####......\n");
  EXPECT_EQ(region(18, 37, 12, 1), "..######....\n");

  // A marker at the end underlines nothing.
  set_video_mode(6);
  draw_text(20, 30, "B\x11", INK, 8, 640, false);
  EXPECT_EQ(region(21, 37, 8, 1), "........\n");
}

TEST_F(DrawTextTest, RightLimitCutsAtWholeCharacters) {
  struct Case {
    uint16_t limit;
    int glyphs;
  } cases[] = {
      {0, 1},       // the first character is always drawn
      {108, 1},     // 100 + 8 >= 108: nothing after the first
      {117, 1},     // after 'A' the pen is at 109: 117 >= 117 stops
      {118, 2},     // 117 < 118 goes on; after the second, 118 + 8 >= 118
      {126, 2},
      {127, 3},
      {640, 5},
  };
  for (const auto& c : cases) {
    set_video_mode(6);
    draw_text(100, 10, "AAAAA", INK, 8, c.limit, false);
    EXPECT_EQ(inked_columns(100, 10, 60, 8), c.glyphs * 8) << "limit " << c.limit;
  }
}

TEST_F(DrawTextTest, DrawTextNStopsAtCountLimitAndEnd) {
  const char* text = "abcdef";
  TextRun run = draw_text_n(10, 10, text, INK, 8, 640, 3);
  EXPECT_EQ(run.next, text + 3);
  EXPECT_EQ(run.x, 10 + 3 * 2);
  EXPECT_EQ(inked_columns(10, 10, 20, 8), 3);

  run = draw_text_n(10, 10, text, INK, 8, 640, 0);
  EXPECT_EQ(run.next, text + 6) << "0 = no count limit";
  EXPECT_EQ(run.x, 10 + 6 * 2) << "e and f: blank W = 1 records, 2 each";

  run = draw_text_n(10, 10, "AAAA", INK, 8, 30, 0);
  EXPECT_EQ(run.x, 10 + 2 * 9) << "after the second A the pen is at 28: 36 >= 30";

  const char* spaced = "a \tb\x11" "c";
  run = draw_text_n(0, 20, spaced, INK, 8, 640, 0);
  EXPECT_EQ(run.x, 2 + 4 + 0 + 2 + 0 + 2) << "tab and marker have no meaning here";
  EXPECT_EQ(run.next, spaced + 6);

  const char* empty = "";
  run = draw_text_n(33, 20, empty, INK, 8, 640, 0);
  EXPECT_EQ(run.x, 33);
  EXPECT_EQ(run.next, empty);
}

}  // namespace

namespace {

// The converted fonts of the runtime directory through the shell's own
// decoder: every printable ASCII character inks something and advances as
// its width class says, and a line of text fits the limits callers use.
class RuntimeFontTest : public FontTest {};

TEST_F(RuntimeFontTest, ConvertedFontsDrawEveryAsciiCharacter) {
  for (auto [name, cell, mode] : {std::tuple{"CGA", 8, 6}, {"VGA", 16, 18}}) {
    std::ifstream in(std::string(ORVANDEL_RUNTIME_DIR) + "/FONTS/" + name + ".FON",
                     std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(image.empty()) << name;
    Font* font = load(image);
    set_video_mode(uint8_t(mode));
    for (int code = 33; code < 127; ++code) {
      set_video_mode(uint8_t(mode));
      uint8_t advance = draw_glyph(uint8_t(code), 0, 0, INK, uint8_t(cell), font);
      EXPECT_GE(advance, 2) << name << " '" << char(code) << "'";
      EXPECT_LE(advance, 9) << name << " '" << char(code) << "'";
      EXPECT_GT(inked_columns(0, 0, 9, cell), 0) << name << " '" << char(code) << "'";
      EXPECT_LE(inked_columns(0, 0, 9, cell), advance - 1) << "one blank column after";
    }
    normal_font = font;
    TextRun run = draw_text_n(0, 0, "Run", INK, uint8_t(cell), 640, 0);
    TextRun both = draw_text_n(0, 0, "Run program", INK, uint8_t(cell), 640, 0);
    RecordProperty(std::string(name) + "_run_program_width", both.x);
    EXPECT_GT(run.x, 3 * 2);
    EXPECT_LT(both.x, 70 + 40) << "a desktop label fits its frame width";
    normal_font = nullptr;
    mem_free(font);
  }
}

}  // namespace
