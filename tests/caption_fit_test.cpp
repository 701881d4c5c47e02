// Every fixed caption the shell draws fits its place, in both cell heights,
// with the fonts the build made: desktop labels, window titles, labels,
// buttons, message boxes, the information windows and the clock.
//
// A caption fits when the text drawer draws all of it before its right
// limit (the ink with the real limit is the ink with none), a button's ink
// stays inside its frame, a label's ink ends before the control beside it,
// and a desktop label keeps two blank columns before the next item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/assoc.h"
#include "fileman/fileinfo.h"
#include "fileman/fileman.h"
#include "fileman/fileops.h"
#include "fileman/viewer.h"
#include "gfx/draw.h"
#include "gfx/icon.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/memory.h"
#include "support/desktop_fixture.h"
#include "ui/clock.h"
#include "ui/cpanel.h"
#include "ui/msgbox.h"
#include "ui/rundlg.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

enum : uint8_t { INK = 15 };

struct Ink {
  bool whole;  // every character drawn
  int last;    // the last inked column, -1 for none
};

class CaptionFitTest : public DesktopFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    install_interrupt_handlers();
    char_height = static_cast<uint8_t>(GetParam());
    set_video_mode(char_height == 8 ? 6 : 18);
    const fs::path rt = ORVANDEL_RUNTIME_DIR;
    for (const auto& entry : fs::directory_iterator(rt / "ICONS"))
      write_file("ICONS/" + entry.path().filename().string(), bytes(entry.path()));
    write_file("FIT.FON", bytes(rt / "FONTS" / (char_height == 8 ? "CGA.FON" : "VGA.FON")));
    normal_font = nullptr;
    load_font("FIT.FON", normal_font);
    ASSERT_NE(normal_font, nullptr);
    write_file("README.TXT", "Some text.\r\n");
  }
  void TearDown() override {
    for (const std::string& f : faults) ADD_FAILURE() << "cell " << GetParam() << ": " << f;
    DesktopFixture::TearDown();
  }

  static std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The last inked column of the band of rows y.. on a cleared screen after
  // `draw` has run, -1 when nothing was drawn; the band is left as it was
  // before (blank).
  int band_ink(int y, const std::function<void()>& draw) {
    fill_rect(0, static_cast<int16_t>(y), screen_width, char_height, 0);
    draw();
    int last = -1;
    for (int r = y; r < y + char_height; ++r)
      for (int c = screen_width - 1; c > last; --c)
        if (pixel(c, r)) last = c;
    return last;
  }
  // Whether the ink of two drawings of the band is the same, pixel for pixel.
  std::vector<uint8_t> band(int y, const std::function<void()>& draw) {
    fill_rect(0, static_cast<int16_t>(y), screen_width, char_height, 0);
    draw();
    std::vector<uint8_t> out;
    for (int r = y; r < y + char_height; ++r)
      for (int c = 0; c < screen_width; ++c) out.push_back(pixel(c, r) != 0);
    return out;
  }
  Ink measure(int x, int y, const char* text, uint16_t limit) {
    auto with = [&](uint16_t l) {
      return [=] {
        draw_text(static_cast<int16_t>(x), static_cast<int16_t>(y), text, INK, char_height, l,
                  false);
      };
    };
    const bool whole = band(y, with(limit)) == band(y, with(0xFFFF));
    return {whole, band_ink(y, with(0xFFFF))};
  }

  void fault(const std::string& where, const char* text, const std::string& what) {
    std::string shown;
    for (const char* p = text; *p; ++p) shown += *p == HOTKEY_MARKER ? '~' : *p;
    faults.push_back(where + ": \"" + shown + "\" " + what);
  }
  void expect_whole(const std::string& where, const char* text, const Ink& ink) {
    if (!ink.whole) fault(where, text, "is cut at its right limit");
  }
  void expect_ends_before(const std::string& where, const char* text, const Ink& ink, int edge,
                          const char* what) {
    if (ink.last >= edge)
      fault(where, text, "ends at x " + std::to_string(ink.last) + ", past " + what + " at " +
                             std::to_string(edge));
  }

  static int client_top(const Window* w) { return w->y + char_height + 2; }

  // The nearest control to the right of a label on its row, or null.
  static const Widget* beside(const Window* w, const Widget& label) {
    const Widget* best = nullptr;
    for (uint16_t i = 0; i < w->widget_count; ++i) {
      const Widget& g = *w->widgets[i];
      if (&g == &label || g.x <= label.x) continue;
      const bool same_row = g.y < label.y + char_height && label.y < g.y + int(g.height);
      if (same_row && (!best || g.x < best->x)) best = &g;
    }
    return best;
  }

  // The title and every label, button and icon button of a window.
  void check_window(const Window* w) {
    ASSERT_NE(w, nullptr);
    const std::string name = std::string("window \"") + w->title + "\"";
    const Ink title = measure(w->x + char_height + 4, w->y + 1, w->title,
                              static_cast<uint16_t>(w->x + w->width - 24));
    expect_whole(name + " title", w->title, title);
    expect_ends_before(name + " title", w->title, title, w->x + w->width - 2 * char_height - 1,
                       "the title bar's boxes");
    for (uint16_t i = 0; i < w->widget_count; ++i) {
      const Widget& g = *w->widgets[i];
      if (!g.text) continue;
      const int X = w->x + g.x, Y = client_top(w) + g.y;
      const std::string where = name + " widget " + std::to_string(i);
      switch (g.kind & 0x1F) {
        case WK_LABEL: {
          const Ink ink = measure(X, Y, g.text, static_cast<uint16_t>(w->x + w->width));
          expect_whole(where, g.text, ink);
          expect_ends_before(where, g.text, ink, w->x + w->width, "the window's edge");
          if (const Widget* next = beside(w, g))
            expect_ends_before(where, g.text, ink, w->x + next->x - 1, "the control beside it");
          break;
        }
        case WK_BUTTON: {
          const Ink ink = measure(X + 10, Y + 1, g.text, static_cast<uint16_t>(X + 10 + g.width));
          expect_whole(where, g.text, ink);
          expect_ends_before(where, g.text, ink, X + g.width, "the button's frame");
          break;
        }
        case WK_ICON_BUTTON: {
          const Ink ink = icon_label(X, Y, g.text);
          expect_whole(where, g.text, ink);
          expect_ends_before(where, g.text, ink, X + 68, "the button's frame");
          break;
        }
        default:
          break;  // fields and lists show the user's own text
      }
    }
  }

  // An icon's label through the icon drawer, with a blank picture.
  Ink icon_label(int x, int y, const char* label) {
    static const uint8_t blank[ICON_BYTES] = {};
    const int band_y = y + 36 - char_height;
    auto draw = [&](const char* text) {
      return [=] { draw_icon(static_cast<int16_t>(x), static_cast<int16_t>(y), blank, text, INK); };
    };
    // The icon drawer's own limit against the same label drawn without one.
    const Ink free = measure(x, band_y, label, 0xFFFF);
    const bool whole = band(band_y, draw(label)) ==
                       band(band_y, [&] {
                         draw_text(static_cast<int16_t>(x), static_cast<int16_t>(band_y), label,
                                   INK, char_height, 0xFFFF, false);
                       });
    return {whole, free.last};
  }

  // Shows a message box through `show` and checks it while it waits.
  void check_box(const std::function<void()>& show) {
    bool seen = false;
    input().then(
        [this, &seen](host::Machine& m) {
          seen = true;
          check_window(window_list[window_count - 1]);
          m.keyboard().push(KEY_ESC, SCAN_ESC);
        },
        [](host::Machine&) {
          return window_count > 0 && window_list[window_count - 1]->modeless == 0;
        });
    show();
    EXPECT_TRUE(seen);
  }

  // The widest text of `candidates` in the loaded font.
  std::string widest(const std::vector<std::string>& candidates) {
    std::string best;
    int best_width = -1;
    for (const std::string& s : candidates) {
      const int width = draw_text_n(0, 0, s.c_str(), INK, char_height, 0xFFFF, 0).x;
      if (width > best_width) best = s, best_width = width;
    }
    return best;
  }
  std::vector<std::string> numbers(unsigned from, unsigned to, const char* format) {
    std::vector<std::string> out;
    char text[16];
    for (unsigned n = from; n <= to; ++n) {
      std::snprintf(text, sizeof text, format, n);
      out.push_back(text);
    }
    return out;
  }

  std::vector<std::string> faults;
};

TEST_P(CaptionFitTest, DesktopLabelsAreWholeAndApart) {
  ASSERT_TRUE(init_builtin_items());
  const uint16_t count = desktop_item_count();
  for (uint16_t i = 0; i < count; ++i) {
    const int x = desktop_item_x(i), y = desktop_item_y(i);
    const char* label = builtin_items[i].label;
    const Ink ink = icon_label(x, y, label);
    expect_whole("desktop item", label, ink);
    // The spacing of the row: the next item's place, the same step for the last.
    const int next = i + 1 < count && desktop_item_y(i + 1) == y ? desktop_item_x(i + 1)
                                                                  : x + (i > 0 ? x - desktop_item_x(i - 1) : 60);
    expect_ends_before("desktop item", label, ink, next - 2, "two columns before the next item");
  }
}

TEST_P(CaptionFitTest, ClockShowsItsWidestText) {
  Window* w = clock_open();
  ASSERT_NE(w, nullptr);
  const char* const days[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  // Field by field the widest value: day names, days 10..31, months 10..12,
  // years, hours 10..23, minutes and seconds.
  const std::string day = widest({days, days + 7});
  const std::string text = day + " " + widest(numbers(10, 31, "%u")) + ". " +
                           widest(numbers(10, 12, "%u")) + ". " +
                           widest(numbers(1980, 2099, "%u")) + " - " +
                           widest(numbers(10, 23, "%u")) + ":" + widest(numbers(0, 59, "%.2u")) +
                           ":" + widest(numbers(0, 59, "%.2u"));
  ASSERT_LT(text.size(), size_t(DATE_TIME_SIZE));
  std::strcpy(w->widgets[0]->text, text.c_str());
  check_window(w);
}

TEST_P(CaptionFitTest, DialogsAndTheirControls) {
  check_window(run_dialog_open(nullptr));
  check_window(cpanel_open());
  check_window(new_shortcut_open());
  check_window(fm_open());
  char dir[] = "C:\\";
  check_window(mkdir_open(dir));
  check_window(rename_open(dir, "README.TXT"));
  check_window(open_with_open("C:\\README.TXT"));
  check_window(viewer_open("README.TXT", "C:\\README.TXT"));
  check_window(file_info_open(dir, "README.TXT", "C:\\README.TXT"));
}

// The drive window with the largest figures 16-bit DOS can report: 65535
// in every register, and the size that makes.
TEST_P(CaptionFitTest, DriveInformationWithTheLargestFigures) {
  char dir[] = "C:\\";
  Window* w = drive_info_open(dir);
  ASSERT_NE(w, nullptr);
  const std::string size = format_size(uint64_t{65535} * 65535 * 65535);
  const struct {
    const char* start;
    std::string worst;
  } worst[] = {
      {"Total clusters:", "Total clusters: 65535"},
      {"Available clusters:", "Available clusters: 65535"},
      {"Sectors/cluster:", "Sectors/cluster: 65535"},
      {"Bytes per sector:", "Bytes per sector: 65535"},
      {"Drive size:", "Drive size: " + size},
      {"Free space:", "Free space: " + size},
  };
  int replaced = 0;
  for (uint16_t i = 0; i < w->widget_count; ++i)
    for (const auto& row : worst)
      if (std::strncmp(w->widgets[i]->text, row.start, std::strlen(row.start)) == 0) {
        ASSERT_LT(row.worst.size(), size_t(DRIVE_INFO_TEXT_SIZE));
        // A label holds a copy of exactly its text: the longer one gets a
        // block of its own.
        char* longest = mem_strdup(row.worst.c_str());
        ASSERT_TRUE(longest);
        mem_free(w->widgets[i]->text);
        w->widgets[i]->text = longest;
        ++replaced;
      }
  EXPECT_EQ(replaced, 6);
  check_window(w);
}

TEST_P(CaptionFitTest, MessageBoxes) {
  const char* const errors[] = {
      "Not enough memory.",
      "Path too long!",
      "Cannot read from floppy!",
      "Error 20 when writing file!",
      "Error 20 when reading source file!",
      "The destination path is too long!",
      "Cannot copy the . and .. entries!",
      "Cannot copy a directory into itself!",
      "The paths are too long for XCOPY!",
      "Error 65535 when deleting file",
      "Cannot delete the . and .. entries!",
      "The path is too long!",
      "Too big file!",
      "Error 65535 when creating directory",
      "Error 65535 when trying to rename file",
      "Program name too long (at most 80 characters).",
      "Program name too long (at most 9 characters without extension).",
      "Arguments too long (at most 124 characters).",
      "Command too long (at most 123 characters).",
  };
  for (const char* e : errors) check_box([&] { show_error(e); });
  check_box([] { show_error_code(2); });
  {
    // The error-code box's help, opened with F1 and answered with Esc twice.
    int help_shown = 0;
    auto top_box = [](host::Machine&) {
      return window_count > 0 && window_list[window_count - 1]->modeless == 0;
    };
    input().then([](host::Machine& m) { m.keyboard().push(KEY_EXTENDED, SCAN_F1); }, top_box);
    input().then(
        [this, &help_shown](host::Machine& m) {
          ++help_shown;
          check_window(window_list[window_count - 1]);
          m.keyboard().push(KEY_ESC, SCAN_ESC);
        },
        [](host::Machine&) {
          return window_count > 1 && std::strcmp(window_list[window_count - 1]->title, "Info") == 0;
        });
    input().then([](host::Machine& m) { m.keyboard().push(KEY_ESC, SCAN_ESC); }, top_box);
    show_error_code(2);
    EXPECT_EQ(help_shown, 1) << "the help box was shown";
  }
  check_box([this] {  // "Exit to dos?" from the main loop, answered with Esc
    keyboard().push(KEY_ESC, SCAN_ESC);
    main_loop_pass();
  });
  check_box(show_about_box);
  // The critical-error handler's longest texts: writing the DOS area of drive Z:.
  for (uint16_t code : {5, 15}) {
    check_box([code] {
      InterruptFrame frame{0x0119, 0, 0, 0, 0, code};
      critical_error_handler(frame);
    });
  }
}

// The file manager's questions and notes, shown through its own operations
// with the longest 8.3 names of a realistic kind.
TEST_P(CaptionFitTest, FileOperationBoxes) {
  write_file("SUB/README12.TXT", "x");
  make_dir("LONGDIR1.EXT");
  char root[] = "C:\\";
  char entry[] = "README12.TXT";
  clipboard_clear();
  check_box([&] { fm_paste(root); });  // "Nothing to paste!"
  ASSERT_TRUE(clipboard_set("C:\\SUB\\", "README12.TXT", CLIP_COPY));
  check_box([&] { fm_paste("C:\\SUB\\"); });  // already in this directory
  write_file("README12.TXT", "y");
  check_box([&] { fm_paste(root); });  // replace it?
  check_box([&] { fm_delete(root, entry); });
  check_box([&] { fm_delete_dir(root, "LONGDIR1.EXT"); });
  clipboard_clear();
}

INSTANTIATE_TEST_SUITE_P(BothCellHeights, CaptionFitTest, ::testing::Values(8, 16),
                         [](const auto& param) { return "cell" + std::to_string(param.param); });

}  // namespace
