// Icons: loading .ICO files, drawing picture and label, the default icon.
#include <string>

#include "core/settings.h"
#include "gfx/icon.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/memory.h"
#include "support/machine_fixture.h"

namespace {

// Draws icons on an emulated screen and counts inked pixels to check where the picture and the
// label land. Fonts and icon files are written as raw bytes, so the expected ink is known exactly.
// A test picks a cell height with use_cell, which also loads the matching font and starts a fresh
// screen; only then does it draw and measure. A picture is 40 by 20 pixels at one bit each, hence
// the 100-byte files.
enum : uint8_t { INK = 1 };

class IconTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A font whose '!' inks its top row only, so a label shows where its
    // cell starts.
    std::string fon;
    // A glyph is a width byte followed by width * height bits: here 8, then one byte per row with
    // only the first set. The 1-pixel fillers need one byte at height 8 and two at height 16.
    fon += '\x08';
    fon += '\xFF';
    fon += std::string(7, '\0');
    // The length is given explicitly because the literal would otherwise end at its zero byte.
    for (int code = 34; code <= 254; ++code) fon += std::string("\x01\x00", 2);
    write_file("LABEL.FON", fon);
    std::string fon16;
    fon16 += '\x08';
    fon16 += '\xFF';
    fon16 += std::string(15, '\0');
    for (int code = 34; code <= 254; ++code) fon16 += std::string("\x01\x00\x00", 3);
    write_file("LABEL16.FON", fon16);
  }

  void use_cell(uint8_t height) {
    char_height = height;
    mem_free(normal_font);
    normal_font = nullptr;
    load_font(height == 16 ? "LABEL16.FON" : "LABEL.FON", normal_font);
    set_video_mode(height == 16 ? 18 : 6);
  }

  int count_ink(int x, int y, int w, int h) {
    int n = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) n += pixel(x + c, y + r) != 0;
    return n;
  }
  // The first row at or below y with ink in columns x..x+w-1, or -1.
  int first_ink_row(int x, int y, int w) {
    for (int r = y; r < 480; ++r)
      if (count_ink(x, r, w, 1)) return r;
    return -1;
  }
};

TEST_F(IconTest, SolidAndEmptyPictures) {
  use_cell(8);
  write_file("ICONS/FULL.ICO", std::string(100, '\xFF'));
  write_file("ICONS/EMPTY.ICO", std::string(100, '\0'));
  uint8_t* full = nullptr;
  uint8_t* empty = nullptr;
  ASSERT_EQ(load_icon(full, "icons/full.ico"), 1);
  ASSERT_EQ(load_icon(empty, "icons/empty.ico"), 1);

  draw_icon(20, 20, full, "", INK);
  EXPECT_EQ(count_ink(20, 20, 40, 20), 40 * 20) << "a solid block";
  // Four strips surround the block at 20..59, 20..39: above, below down to row 199, left and
  // right.
  EXPECT_EQ(count_ink(0, 0, 640, 20) + count_ink(0, 40, 640, 160) + count_ink(0, 20, 20, 20) +
                count_ink(60, 20, 580, 20),
            0)
      << "nothing outside it";

  // Setting the mode again wipes the solid block, so the 8 pixels counted next can only be the top
  // row of '!'.
  set_video_mode(6);
  draw_icon(20, 20, empty, "!", INK);
  EXPECT_EQ(count_ink(0, 0, 640, 200), 8) << "only the label";
  mem_free(full);
  mem_free(empty);
}

TEST_F(IconTest, LabelCellEndsOnRow35BelowTheIcon) {
  write_file("E.ICO", std::string(100, '\0'));
  uint8_t* icon = nullptr;
  ASSERT_EQ(load_icon(icon, "E.ICO"), 1);
  // Row 35 below y = 20 is row 55: an 8-row cell ending there starts at 48, a 16-row cell at 40.
  for (auto [cell, label_row] : {std::pair{8, 48}, {16, 40}}) {
    use_cell(uint8_t(cell));
    draw_icon(20, 20, icon, "!!!!!!!!!!!!", INK);
    EXPECT_EQ(first_ink_row(20, 0, 100), label_row) << "cell " << cell;
    EXPECT_EQ(first_ink_row(20, 0, 1), label_row);
    // '!' advances 9: glyphs at 20, 29, ... while the pen + 8 < 90, so the
    // pen reaching 83 (past x + 62) ends the label after seven glyphs.
    EXPECT_EQ(count_ink(0, label_row, 640, 1), 7 * 8) << "cell " << cell;
  }
  mem_free(icon);
}

TEST_F(IconTest, FileLengthsAndFailures) {
  use_cell(8);
  // 120 bytes: the last 20 are set, and must not be read.
  write_file("LONG.ICO", std::string(100, '\0') + std::string(20, '\xFF'));
  // 10 bytes: the rest of the block is clear.
  write_file("SHORT.ICO", std::string(10, '\xFF'));
  uint8_t* icon = nullptr;
  ASSERT_EQ(load_icon(icon, "LONG.ICO"), 1);
  draw_icon(0, 0, icon, "", INK);
  EXPECT_EQ(count_ink(0, 0, 640, 200), 0);
  mem_free(icon);

  ASSERT_EQ(load_icon(icon, "SHORT.ICO"), 1);
  draw_icon(0, 0, icon, "", INK);
  // 10 bytes are 80 bits, which fill two rows of 40.
  EXPECT_EQ(count_ink(0, 0, 40, 2), 80);
  EXPECT_EQ(count_ink(0, 2, 640, 198), 0);
  mem_free(icon);

  size_t before = live_blocks();
  // A non-null marker that is never dereferenced: the null seen afterwards must have been stored
  // by load_icon itself.
  icon = reinterpret_cast<uint8_t*>(uintptr_t(1));
  EXPECT_EQ(load_icon(icon, "NOSUCH.ICO"), 0);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(live_blocks(), before) << "the block is given back";

  icon = reinterpret_cast<uint8_t*>(uintptr_t(1));
  // LONG.ICO exists and loaded above, so this refusal comes from the allocation and not from the
  // file.
  fail_allocation_after(1);
  EXPECT_EQ(load_icon(icon, "LONG.ICO"), 0);
  fail_allocation_after(0);
  EXPECT_EQ(icon, nullptr);
}

TEST_F(IconTest, DefaultIconFromFileOrBuiltIn) {
  use_cell(8);
  load_default_icon();
  ASSERT_NE(default_icon, nullptr) << "no icons/wndwdflt.ico: the built-in picture";
  draw_icon(0, 0, default_icon, "", INK);
  int builtin = count_ink(0, 0, 40, 20);
  EXPECT_GT(builtin, 100) << "a framed window, not a blank";
  EXPECT_EQ(count_ink(2, 1, 36, 1), 36) << "the frame's top edge";

  write_file("ICONS/WNDWDFLT.ICO", std::string(100, '\xFF'));
  // Cleared so that whatever is drawn below must come from the second load.
  default_icon = nullptr;
  load_default_icon();
  set_video_mode(6);
  draw_icon(0, 0, nullptr, "", INK);
  EXPECT_EQ(count_ink(0, 0, 40, 20), 800) << "read from the file; a missing icon draws it";
}

}  // namespace
