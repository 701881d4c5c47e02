// The text viewer: how a file becomes lines (CR, Ctrl-Z, the last line, the
// line limit), what happens when the file or memory fails, the scroll keys
// against the bars' limits, the re-layout after a resize and the switch to
// the fixed-pitch font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "fileman/viewer.h"
#include "gfx/text.h"
#include "platform/memory.h"
#include "support/desktop_fixture.h"
#include "ui/widget.h"

namespace {

// Cell height 8, as in the CGA modes: the list shows 12 rows.
class ViewerTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    char_height = 8;
    mem_free(normal_font);
    normal_font = nullptr;
    write_file("FONT.FON", test_font(8));
    load_font("FONT.FON", normal_font);
    ASSERT_NE(normal_font, nullptr);
  }

  // A viewer on `content`, written to the file VIEW.TXT.
  Window* view(const std::string& content) {
    write_file("VIEW.TXT", content);
    return viewer_open("VIEW.TXT", "C:\\VIEW.TXT");
  }
  static Widget& list(Window* w) { return *w->widgets[VIEWER_W_TEXT]; }
  static Widget& vbar(Window* w) { return *w->widgets[VIEWER_W_VERTICAL_BAR]; }
  static Widget& hbar(Window* w) { return *w->widgets[VIEWER_W_HORIZONTAL_BAR]; }
  static std::vector<std::string> lines(Window* w) {
    std::vector<std::string> out;
    const Widget& l = list(w);
    for (uint16_t i = 0; l.far_items && i < l.count; ++i)
      out.push_back(far_row(l, i) ? far_row(l, i) : "<none>");
    return out;
  }
  // An extended key as the main loop hands it on: its scan code pushed back.
  static void scroll(Window* w, uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) {
      ASSERT_TRUE(push_back_key(scan));
      int16_t key = KEY_EXTENDED;
      viewer_handler(w, -HANDLER_BIAS, &key);
    }
  }
  static std::string numbered(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + "\n";
    return text.substr(0, text.size() - 1);  // 100 lines, 99 LF bytes
  }
};

struct LoadCase {
  const char* name;
  std::string content;
  std::vector<std::string> want;
};

TEST_F(ViewerTest, FileBecomesOneLinePerLfWithoutCrAndEndsAtCtrlZ) {
  const LoadCase cases[] = {
      {"CR LF line ends", "one\r\ntwo\r\n", {"one", "two", ""}},
      {"no final LF", "one\ntwo", {"one", "two"}},
      {"empty file", "", {""}},
      {"empty lines", "\n\n", {"", "", ""}},
      {"Ctrl-Z ends the text", "one\ntw\x1Ao\nthree\n", {"one", "tw"}},
      {"tabs and other bytes stay", "a\tb\x01\xB0", {"a\tb\x01\xB0"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* w = view(c.content);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lines(w), c.want);
    EXPECT_EQ(vbar(w).count, 0);  // fewer lines than the 12 rows
    window_destroy(w);
  }
  EXPECT_TRUE(boxes.empty());
}

// The file is read in blocks of 4 KiB: lines, CR LF pairs and the Ctrl-Z
// that ends the text fall on their edges, and a line is longer than three.
TEST_F(ViewerTest, LinesAcrossTheReadBlocksComeOutWhole) {
  const std::vector<std::string> want{
      std::string(4094, 'a'),         // its CR LF ends the first block
      std::string(4095, 'b'),         // its CR ends the second, the LF starts the third
      "",                             //
      std::string(13000, 'c'),        // over four blocks
      std::string(3377, 'd') + "e"};  // "\r\r" inside; the Ctrl-Z opens the seventh block
  const std::string content = want[0] + "\r\n" + want[1] + "\r\n\n" + want[3] + "\r\n" +
                              std::string(3377, 'd') + "\r\re\x1A\nnot shown\n";
  ASSERT_EQ(content.find('\x1A'), 6u * 4096);
  Window* w = view(content);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(lines(w), want);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerTest, WindowTitleAndControlsFollowTheList) {
  Window* w = view("x");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "VIEW.TXT - Text viewer");
  EXPECT_EQ(w->width, 300);
  EXPECT_EQ(w->height, 190);
  EXPECT_EQ(w->icon, nullptr);
  EXPECT_EQ(w->handler, &viewer_handler);
  const Widget& l = list(w);
  EXPECT_EQ(l.kind, WK_LIST);
  EXPECT_EQ(l.flags & (WG_SELECTABLE | WG_MONOSPACE), 0);  // a click selects nothing
  EXPECT_EQ(l.x, 10);
  EXPECT_EQ(l.y, 32);
  EXPECT_EQ(l.width, 275);
  EXPECT_EQ(l.height, 125);
  EXPECT_EQ(vbar(w).x, 286);
  EXPECT_EQ(vbar(w).y, 32);
  EXPECT_EQ(vbar(w).width, 99);
  EXPECT_EQ(hbar(w).flags & WG_HORIZONTAL, WG_HORIZONTAL);
  EXPECT_EQ(hbar(w).x, 10);
  EXPECT_EQ(hbar(w).y, 158);
  EXPECT_EQ(hbar(w).width, 249);
  EXPECT_EQ(hbar(w).count, 64000);
  // The bars drive the list directly.
  EXPECT_EQ(vbar(w).value_out, &list(w).top);
  EXPECT_EQ(hbar(w).value_out, &list(w).value);
  EXPECT_EQ(linked_widget(vbar(w)), VIEWER_W_TEXT);
  EXPECT_EQ(linked_widget(hbar(w)), VIEWER_W_TEXT);
  EXPECT_STREQ(w->widgets[VIEWER_W_MONOSPACE]->text, "\x11Monospace font");
  EXPECT_STREQ(w->widgets[VIEWER_W_NORMAL]->text, "\x11Normal font");
  EXPECT_EQ(w->zone_count, 5);
}

// Exactly at the limit the line table is made and the first line is read;
// one LF over it is refused before anything is allocated.
TEST_F(ViewerTest, SixteenThousandLfBytesAreReadButNotOneMore) {
  Window* w = viewer_open("VIEW.TXT", nullptr);
  ASSERT_NE(w, nullptr);
  write_file("VIEW.TXT", std::string(16000, '\n'));
  answer_box();
  fail_allocation_after(2);  // the first line, after the table of 16001 entries
  EXPECT_FALSE(viewer_load("C:\\VIEW.TXT", &list(w), w));
  fail_allocation_after(0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Not enough memory."});

  boxes.clear();
  const size_t blocks = live_blocks();
  write_file("VIEW.TXT", std::string(16001, '\n'));
  EXPECT_FALSE(viewer_load("C:\\VIEW.TXT", &list(w), w));
  EXPECT_EQ(live_blocks(), blocks);
  EXPECT_TRUE(boxes.empty());  // viewer_open's caller says "Too big file!"
  window_destroy(w);

  answer_box();
  w = view(std::string(16001, '\n'));
  ASSERT_NE(w, nullptr);  // the window stays, empty
  EXPECT_EQ(list(w).far_items, nullptr);
  EXPECT_EQ(vbar(w).count, 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Too big file!"});
}

// On a DOS-sized far heap: 16 001 empty lines of 16 bytes each and a table
// of 16 001 four-byte entries, about 320 KB, fit 512 KB.
class DosHeapViewerTest : public ViewerTest {
  void configure(host::Options& o) override { o.far_heap = host::Memory::kDosFarHeap; }
};

TEST_F(DosHeapViewerTest, SixteenThousandEmptyLinesFitADosFarHeap) {
  Window* w = view(std::string(16000, '\n'));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(list(w).count, 16001);
  EXPECT_STREQ(far_row(list(w), 16000), "");
  EXPECT_TRUE(boxes.empty());
}

// The whole limit of ordinary lines needs more than conventional memory:
// the lines go on in extended memory, and the table still holds them.
TEST_F(ViewerTest, SixteenThousandLinesOfFortyCharactersLoad) {
  std::string text;
  for (int i = 0; i < 16000; ++i) text += std::string(39, char('a' + i % 26)) + std::to_string(i % 10) + "\r\n";
  Window* w = view(text);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(list(w).count, 16001);
  EXPECT_EQ(std::string(far_row(list(w), 15999)), std::string(39, char('a' + 15999 % 26)) + "9");
  EXPECT_GE(linear_address(far_row(list(w), 15999)), 0x100000u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerTest, AThousandLinesLoadInFull) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + "\n";
  Window* w = view(text);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(list(w).count, 1001);
  EXPECT_STREQ(far_row(list(w), 0), "0");
  EXPECT_STREQ(far_row(list(w), 999), "999");
  EXPECT_STREQ(far_row(list(w), 1000), "");
  EXPECT_EQ(vbar(w).count, 1001 - 12);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerTest, CountsLinesPastSixteenBitsSoAHugeFileIsStillRefused) {
  answer_box();
  Window* w = view(std::string(65536 + 3, '\n'));  // a 16-bit count would see 3
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(list(w).far_items, nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Too big file!"});
}

TEST_F(ViewerTest, FileThatCannotBeOpenedGivesAnEmptyViewer) {
  answer_box();
  Window* w = viewer_open("GONE.TXT", "C:\\GONE.TXT");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(list(w).far_items, nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Too big file!"});
  EXPECT_EQ(window_count, 1u);
}

TEST_F(ViewerTest, FarMemoryRunningOutReleasesEveryLineAndSaysSo) {
  write_file("VIEW.TXT", "one\ntwo\nthree\nfour\n");
  Window* w = viewer_open("VIEW.TXT", nullptr);
  ASSERT_NE(w, nullptr);
  // Allocation 1 is the line table, 2 to 6 the five lines.
  for (unsigned n : {1u, 2u, 4u, 6u}) {
    SCOPED_TRACE(n);
    const size_t blocks = live_blocks();
    answer_box();
    fail_allocation_after(n);
    EXPECT_FALSE(viewer_load("C:\\VIEW.TXT", &list(w), w));
    fail_allocation_after(0);
    EXPECT_EQ(list(w).far_items, nullptr);
    EXPECT_EQ(list(w).count, 0);
    EXPECT_EQ(vbar(w).count, 0);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(boxes.back(), "Error: Not enough memory.");
  }
  EXPECT_TRUE(viewer_load("C:\\VIEW.TXT", &list(w), w));
  EXPECT_EQ(lines(w), (std::vector<std::string>{"one", "two", "three", "four", ""}));
}

TEST_F(ViewerTest, AViewerThatCannotBeBuiltLeavesNothingBehind) {
  write_file("VIEW.TXT", "text\n");
  Window* warm = viewer_open("VIEW.TXT", "C:\\VIEW.TXT");  // the window list's own blocks
  ASSERT_NE(warm, nullptr);
  window_destroy(warm);
  for (unsigned n = 1; n <= 40; ++n) {
    const size_t blocks = live_blocks();
    for (int i = 0; i < 3; ++i) keyboard().push(KEY_ENTER, SCAN_ENTER);  // for the message boxes
    fail_allocation_after(n);
    Window* w = viewer_open("VIEW.TXT", "C:\\VIEW.TXT");
    fail_allocation_after(0);
    keyboard().clear();
    if (w && list(w).far_items) {
      window_destroy(w);
      EXPECT_EQ(live_blocks(), blocks) << n;
      return;
    }
    if (w) {  // the text's allocations failed: an empty viewer
      window_destroy(w);
    }
    EXPECT_EQ(window_count, 0u) << n;
    EXPECT_EQ(live_blocks(), blocks) << "after failing allocation " << n;
  }
  ADD_FAILURE() << "the viewer never got built";
}

TEST_F(ViewerTest, VerticalKeysStopAtTheBarsLimits) {
  Window* w = view(numbered(100));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(list(w).count, 100);
  EXPECT_EQ(vbar(w).count, 88);  // 100 lines, 12 rows

  struct Step {
    const char* name;
    uint8_t scan;
    int times;
    uint16_t top;
  };
  const Step steps[] = {
      {"Up at the top", SCAN_UP, 1, 0},      {"Down", SCAN_DOWN, 1, 1},
      {"PgDn", SCAN_PGDN, 1, 13},            {"F1 is Down", SCAN_F1, 1, 14},
      {"PgUp", SCAN_PGUP, 1, 2},             {"PgUp stops at 0", SCAN_PGUP, 1, 0},
      {"PgDn to the end", SCAN_PGDN, 8, 88}, {"Down at the maximum", SCAN_DOWN, 1, 88},
      {"Up from the end", SCAN_UP, 1, 87},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    scroll(w, s.scan, s.times);
    EXPECT_EQ(list(w).top, s.top);
    EXPECT_EQ(vbar(w).value, s.top);
  }
}

TEST_F(ViewerTest, HorizontalKeysStopAtZeroButNotAtTheBarsMaximum) {
  Window* w = view("x");
  ASSERT_NE(w, nullptr);
  const uint16_t columns = 275 / 8;
  scroll(w, SCAN_LEFT);  // Left at 0
  EXPECT_EQ(list(w).value, 0);
  scroll(w, SCAN_RIGHT, 3);  // Right
  EXPECT_EQ(list(w).value, 3);
  scroll(w, SCAN_HOME);  // Home stops at 0
  EXPECT_EQ(list(w).value, 0);
  EXPECT_EQ(hbar(w).value, 0);

  list(w).value = hbar(w).value = 63990;
  scroll(w, SCAN_END);  // End passes 64000
  EXPECT_EQ(list(w).value, 63990 + columns);
  EXPECT_EQ(hbar(w).value, 63990 + columns);
  scroll(w, SCAN_END, 50);  // and stops at the 16-bit limit instead of wrapping to 0
  EXPECT_EQ(list(w).value, 65535);
  EXPECT_EQ(hbar(w).value, 65535);
  scroll(w, SCAN_LEFT);
  EXPECT_EQ(list(w).value, 65534);
}

TEST_F(ViewerTest, ResizeFitsTheListAndBarsAndKeepsTheFirstLine) {
  Window* w = view(numbered(100));
  ASSERT_NE(w, nullptr);
  scroll(w, SCAN_PGDN, 8);
  ASSERT_EQ(list(w).top, 88);
  const uint16_t bar_zone_y = w->zones[VIEWER_HORIZONTAL_BAR].y1;
  w->width = 400;
  w->height = 300;
  w->flags = static_cast<uint8_t>(w->flags | WF_RESHAPED | WF_MAXIMIZED);
  EXPECT_EQ(viewer_handler(w, -HANDLER_BIAS, nullptr), EV_NONE);
  EXPECT_EQ(w->flags & WF_RESHAPED, 0);
  EXPECT_EQ(list(w).width, 375);
  EXPECT_EQ(list(w).height, 235);
  EXPECT_EQ(vbar(w).x, 10 + 375 + 1);
  EXPECT_EQ(vbar(w).width, 235 - 26);
  EXPECT_EQ(vbar(w).count, 100 - 23);  // 235 / 10 rows
  EXPECT_EQ(hbar(w).y, 32 + 235 + 1);
  EXPECT_EQ(hbar(w).width, 375 - 26);
  EXPECT_EQ(list(w).top, 88);  // above the new maximum, left as it was
  // The zones moved with the widgets.
  EXPECT_EQ(w->zones[VIEWER_HORIZONTAL_BAR].y1, bar_zone_y + (300 - 190));
}

TEST_F(ViewerTest, FontKeysAndButtonsSwitchTheListsFont) {
  // The fixed-pitch test font marks each glyph in column 7 instead of 0.
  std::string mono = test_font(8);
  for (char& byte : mono)
    if (byte == char(0x80)) byte = 0x01;
  write_file("FONTS/CGAMON.FON", mono);
  Window* w = view("A");
  ASSERT_NE(w, nullptr);
  const int x = w->x + 10 + 2, y = w->y + 10 + 32 + 2 + glyph_row('A');
  EXPECT_EQ(pixel(x, y), settings.field_text_colour);
  EXPECT_NE(pixel(x + 7, y), settings.field_text_colour);

  int16_t key = 'm';
  EXPECT_EQ(viewer_handler(w, -HANDLER_BIAS, &key), int16_t{VIEWER_MONOSPACE + 0} + HANDLER_BIAS);
  ASSERT_NE(monospace_font, nullptr);
  const Font* loaded = monospace_font;
  EXPECT_TRUE(list(w).flags & WG_MONOSPACE);
  EXPECT_EQ(pixel(x + 7, y), settings.field_text_colour);
  EXPECT_NE(pixel(x, y), settings.field_text_colour);

  key = 'N';
  viewer_handler(w, -HANDLER_BIAS, &key);
  EXPECT_FALSE(list(w).flags & WG_MONOSPACE);
  EXPECT_EQ(pixel(x, y), settings.field_text_colour);

  viewer_handler(w, VIEWER_MONOSPACE, nullptr);  // the button's zone
  EXPECT_TRUE(list(w).flags & WG_MONOSPACE);
  EXPECT_EQ(monospace_font, loaded);  // loaded once, then kept
  viewer_handler(w, VIEWER_NORMAL, nullptr);
  EXPECT_FALSE(list(w).flags & WG_MONOSPACE);
}

TEST_F(ViewerTest, MonospaceFontThatDoesNotFitSaysSoAndIsTriedAgain) {
  write_file("FONTS/CGAMON.FON", test_font(8));
  Window* w = view("A");
  ASSERT_NE(w, nullptr);
  answer_box();
  fail_allocation_after(1);  // the font's block
  viewer_handler(w, VIEWER_MONOSPACE, nullptr);
  fail_allocation_after(0);
  EXPECT_EQ(monospace_font, nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Not enough memory."});

  viewer_handler(w, VIEWER_MONOSPACE, nullptr);
  EXPECT_NE(monospace_font, nullptr);
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
