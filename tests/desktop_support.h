// Shared by the desktop, shortcut and launcher tests: a shell on the
// headless machine in VGA 640x480 (16 colours) with the test font, the desktop tables
// emptied, a planned front-end that plays mouse and key steps while the
// shell polls, and a recorder for the message boxes the shell shows.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "ui/widget.h"
#include "ui_input.h"
#include "wm_input.h"

class DesktopFixture : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    input_ = &PlannedInput::install(machine());
    distinct_colours();
    settings.icon_selected_colour = 6;
    settings.icon_label_colour = 7;
    char_height = 16;
    set_video_mode(0x12);
    write_file("FONT.FON", test_font(16));
    load_font("FONT.FON", normal_font);
    ASSERT_NE(normal_font, nullptr);
    load_default_icon();
    write_file("normal.cur", std::string(12, '\0'));  // an invisible cursor
    if (with_mouse()) {
      ASSERT_NE(mouse_init(), nullptr);
    }
  }
  void TearDown() override {
    EXPECT_FALSE(input_->stalled()) << "the shell waited for input the test did not plan";
    MachineTest::TearDown();
  }
  virtual bool with_mouse() const { return false; }

  PlannedInput& input() { return *input_; }

  // Plans the answer (Enter) to the next message box and records it as
  // "title: message".
  void answer_box() {
    input_->then(
        [this](host::Machine& m) {
          const Window* box = window_list[window_count - 1];
          boxes.push_back(std::string(box->title) + ": " + box->widgets[0]->text);
          m.keyboard().push(KEY_ENTER, SCAN_ENTER);
        },
        [](host::Machine&) {
          return window_count > 0 && window_list[window_count - 1]->modeless == 0;
        });
  }
  void answer_boxes(int n) {
    for (int i = 0; i < n; ++i) answer_box();
  }

  // The shortcut file DESKTOP/<name> with this content.
  void write_shortcut(const std::string& name, const std::string& content) {
    write_file("DESKTOP/" + name, content);
  }

  // Opens a window again and again, the n-th allocation failing each time,
  // until it opens: every failure must say "Not enough memory." and leave no
  // window and no block behind, and the window that opens gives back all its
  // blocks when it is destroyed.
  void expect_clean_open_failures(Window* (*open)(), unsigned most_allocations = 60) {
    window_destroy(open());  // the window list's own arrays are made once
    for (unsigned n = 1;; ++n) {
      const size_t before = live_blocks();
      const uint16_t windows = window_count;
      answer_box();  // for "Not enough memory.", if it comes
      fail_allocation_after(n);
      Window* w = open();
      fail_allocation_after(0);
      if (w) {
        window_destroy(w);
        EXPECT_EQ(live_blocks(), before) << "after the window that opened";
        break;
      }
      EXPECT_EQ(boxes.back(), "Error: Not enough memory.");
      EXPECT_EQ(window_count, windows) << n;
      EXPECT_EQ(live_blocks(), before) << n;
      ASSERT_LT(n, most_allocations);
    }
  }

  std::vector<std::string> boxes;

 private:
  PlannedInput* input_ = nullptr;
};
