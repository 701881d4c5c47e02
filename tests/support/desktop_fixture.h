// Shared by the desktop, file manager, shortcut and launcher tests: the
// shell of ui_fixture.h in VGA 640x480 (16 colours) with the default icon,
// the desktop tables emptied, and a recorder for the message boxes the shell
// shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "gfx/icon.h"
#include "support/ui_fixture.h"
#include "ui/widget.h"

class DesktopFixture : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    settings.icon_selected_colour = 6;
    settings.icon_label_colour = 7;
    start_shell(0x12, 16, with_mouse());
    load_default_icon();
  }
  virtual bool with_mouse() const { return false; }

  // Plans the answer (Enter) to the next message box and records it as
  // "title: message".
  void answer_box() {
    input().then(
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
};
